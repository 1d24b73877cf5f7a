// Saves one setting into a settings file on the real disk and exits, for a test that records
// the save's system calls.
//
//   settings_save_child <settings file> <section> <key> <value>
//
// Exit code 0 only when the store told the user nothing.

#include "FakeDesktop.h"
#include "host/Disk.h"
#include "setup/SettingsStore.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

namespace {

// A user who is never asked anything; whatever is told is printed.
class QuietDesktop : public YesDesktop
{
public:
    host::Answer messageBox(const QString &text, const QString &, host::Buttons) override
    {
        QTextStream(stderr) << "settings_save_child: told: " << text << '\n';
        told = true;
        return host::Answer::Ok;
    }

    bool told = false;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 5) {
        QTextStream(stderr) << "usage: settings_save_child <file> <section> <key> <value>\n";
        return 2;
    }
    QuietDesktop desktop;
    host::PageCalls calls;
    host::Disk disk(calls);
    setup::IniSettingsStore store(args.at(1), {desktop, disk});
    store.WriteSetting(args.at(2), args.at(3), args.at(4));
    return desktop.told ? 1 : 0;
}
