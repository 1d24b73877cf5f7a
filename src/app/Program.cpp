#include "app/Program.h"

Program::Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("KVX Vellomar"));
}

Program::Program(int &argc, char **argv)
    : m_settingsFile(IniSettingsStore::defaultFilePath())
    , m_readAhead(m_host, m_settingsFile)
    , m_application(argc, argv)
    , m_store(m_settingsFile, m_host)
    , m_window(m_host, m_store, &m_readAhead)
{
    m_host.setWindow(&m_window);
    m_window.show();
}

Form1 &Program::window()
{
    return m_window;
}

int Program::run()
{
    return QApplication::exec();
}
