/*
 * Answers the program's dialogs from lists a test fills beforehand and keeps a record of what was
 * asked. Answers are taken from the front of their list, so a test queues them in the order the
 * boxes will appear. During a build, the value progress() returns tells the caller whether to go
 * on.
 */
#include "FakeDesktop.h"

#include "host/Disk.h"

host::Answer FakeDesktop::messageBox(const QString &text, const QString &title,
                                     host::Buttons buttons)
{
    shown.append({text, title, buttons});
    // Runs before the answer lists are read, so the hook can still queue the answer to this very
    // box.
    if (whileShown)
        whileShown(shown.last());
    if (buttons == host::Buttons::Ok)
        return host::Answer::Ok;
    if (buttons == host::Buttons::GalleryCreated)
        return createdAnswers.isEmpty() ? host::Answer::Ok : createdAnswers.takeFirst();
    if (answers.isEmpty()) {
        // Tells a No given for lack of a script apart from a scripted one.
        ++unansweredQuestions;
        return host::Answer::No;
    }
    return answers.takeFirst();
}

QString FakeDesktop::openFileDialog(const QString &title, const QString &filter,
                                    const QString &startFolder)
{
    dialogRequests.append({title, filter, startFolder});
    return fileDialogAnswers.isEmpty() ? QString() : fileDialogAnswers.takeFirst();
}

void FakeDesktop::openUrl(const QString &address, const shared::messages::Message &ifNothingOpens)
{
    opened.append(address);
    if (browserMissing)
        tell(ifNothingOpens);
}

QString FakeDesktop::programFolder() const
{
    return appDir.isEmpty() ? host::programFolder() : appDir;
}

void FakeDesktop::beginProgress(qint64 total)
{
    progressTotal = total;
    progressSteps.clear();
    progressLog.clear();
    progressOpen = true;
}

bool FakeDesktop::progress(host::ProgressStage stage, qint64 done, qint64 total)
{
    const bool writing = stage == host::ProgressStage::Writing;
    if (writing)
        progressSteps.append(done);
    progressLog.append({stage, done});
    // With cancelAtPage at 3, a Writing step with done 2 goes on and one with done 3 cancels;
    // other stages are not stopped here.
    bool goOn = !writing || cancelAtPage < 0 || done < cancelAtPage;
    if (whileProgress && !whileProgress(stage, done, total))
        goOn = false;
    return goOn;
}

void FakeDesktop::endProgress()
{
    progressOpen = false;
}

QStringList FakeDesktop::titles() const
{
    QStringList result;
    for (const Shown &box : shown)
        result.append(box.title);
    return result;
}
