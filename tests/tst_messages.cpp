/*
 * Crosses eight ways of writing a message with five names and runs one check on each of the 40
 * pairs. A data row carries the writer itself as a std::function, so the check does not know which
 * message it is looking at; it calls the writer with the name and searches the resulting text for
 * the two isolating characters. Some writers call a message function directly, others fill in an
 * outcome first and have it turned into words.
 */
#include "app/GenerateMessages.h"
#include "shared/SettingsMessages.h"

#include <QTest>

#include <functional>

namespace messages = shared::messages;

// Names and paths in messages: one that could turn the words around it (right-to-left
// letters, a direction override) stands isolated, so the sentence reads in order; any other
// name is written exactly as it is.
class TestMessages : public QObject
{
    Q_OBJECT

private slots:
    void namesThatTurnTheTextAreIsolated_data();
    void namesThatTurnTheTextAreIsolated();
};

using Writer = std::function<messages::Message(const QString &name)>;
// Lets a function travel in a QTest data column and come back out through QFETCH.
Q_DECLARE_METATYPE(Writer)

namespace {
const QChar Open(0x2068); // FIRST STRONG ISOLATE
const QChar Close(0x2069); // POP DIRECTIONAL ISOLATE
} // namespace

void TestMessages::namesThatTurnTheTextAreIsolated_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isolated");

    const QList<std::pair<const char *, Writer>> writers {
        {"gallery exists", [](const QString &n) { return messages::galleryExists(n); }},
        {"gallery created",
         [](const QString &n) {
             gallery::BuildOutcome created;
             created.galleryFolder = n;
             return app::buildMessage(created);
         }},
        {"unusable name", [](const QString &n) { return app::unusableGalleryName(n); }},
        {"gallery completed",
         [](const QString &n) {
             host::CommitRecovery recovery;
             recovery.found = true;
             recovery.finished = 3;
             // The name goes in twice, alone and inside a path. The check wants the opening mark
             // directly before the name, so isolating the whole path instead would fail it, and
             // isolating both would fail the count of one.
             return app::recoveryMessage({n, "/app/" + n + "/", recovery});
         }},
        {"template unreadable",
         [](const QString &n) { return messages::templateUnreadable(n, "it is gone"); }},
        {"settings not saved",
         [](const QString &n) { return messages::settingsNotSaved(n, "it is gone"); }},
        {"page in the way",
         [](const QString &n) {
             gallery::BuildOutcome inTheWay;
             inTheWay.what = gallery::BuildOutcome::What::InTheWay;
             inTheWay.galleryFolder = n;
             inTheWay.page = "page1.html";
             inTheWay.error = shared::Error::of(shared::Error::Code::FolderImmutable);
             inTheWay.earlier = true;
             return app::buildMessage(inTheWay);
         }},
        {"preview folder a link",
         [](const QString &n) {
             gallery::PreviewOutcome link;
             link.what = gallery::PreviewOutcome::What::FolderRefused;
             link.refused.refusal = host::OwnFolderRefusal::Link;
             link.refused.refusedPath = n;
             return app::previewRefusal(link);
         }},
    };
    // U+202E makes what follows read backwards: abc.lmth shows as html.cba. The last two rows hold
    // non-ASCII text too, yet must stay unmarked, so being non-ASCII is not enough for a name to
    // be isolated.
    const QList<std::tuple<const char *, QString, bool>> names {
        {"right-to-left override", QString::fromUtf8("/home/u/app/\u202Eabc.lmth/"), true},
        {"Hebrew", QString::fromUtf8("/home/u/\u05D2\u05DC\u05E8\u05D9\u05D4/"), true},
        {"Arabic", QString::fromUtf8("\u0645\u0639\u0631\u0636"), true},
        {"Latin", QString::fromUtf8("/home/u/caf\u00e9 #1/"), false},
        {"emoji", QString::fromUtf8("/home/u/\U0001F431/"), false},
    };
    for (const auto &[what, writer] : writers) {
        for (const auto &[kind, name, isolated] : names)
            QTest::addRow("%s, %s", what, kind) << writer << name << isolated;
    }
}

void TestMessages::namesThatTurnTheTextAreIsolated()
{
    QFETCH(Writer, writer);
    QFETCH(QString, name);
    QFETCH(bool, isolated);
    const QString text = writer(name).text;
    if (isolated) {
        QVERIFY2(text.contains(Open + name + Close), qPrintable(text));
        // Exactly one pair: a second would mean a doubled isolate or some other part of the
        // sentence marked as well.
        QCOMPARE(text.count(Open), 1);
        QCOMPARE(text.count(Close), 1);
    } else {
        QVERIFY2(text.contains(name), qPrintable(text));
        QVERIFY(!text.contains(Open));
        QVERIFY(!text.contains(Close));
    }
}

QTEST_GUILESS_MAIN(TestMessages)
#include "tst_messages.moc"
