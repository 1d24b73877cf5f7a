#pragma once

// Runs a child program under strace and reads back the calls it recorded, for the tests
// that check the order of a real program's syncs and renames.

#include <QFile>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <optional>

namespace strace {

// The test's environment for a child run under strace: LeakSanitizer cannot work under
// ptrace.
inline QProcessEnvironment environmentUnderTrace()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       sanitizer + (sanitizer.isEmpty() ? "" : ":") + "detect_leaks=0");
    return environment;
}

// Runs command (the program, then its arguments) under strace, which records the calls of
// trace into log and makes those of inject fail as a system or file system without them
// would ("" injects nothing). True when the command ended normally with exit code 0.
inline bool run(const QString &log, const QString &trace, const QString &inject,
                const QStringList &command)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        qFatal("strace is not installed (scripts/setup.sh test installs it)");
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setProcessEnvironment(environmentUnderTrace());
    QStringList arguments {QStringLiteral("-f"),
                           QStringLiteral("-y"),
                           QStringLiteral("-qq"),
                           QStringLiteral("-o"),
                           log,
                           QStringLiteral("-e"),
                           QStringLiteral("trace=") + trace};
    if (!inject.isEmpty())
        arguments << QStringLiteral("-e") << QStringLiteral("inject=") + inject;
    process.start(strace, arguments + command);
    // Unbounded: strace slows the child, and more so on a busy machine; the ctest timeout
    // ends a run that truly hangs.
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

// One recorded call, "pid name(arguments) = result".
struct Call
{
    int index = 0; // 1 for the first call in the log
    QString name;
    QString arguments;
    QString result;
    QString text; // the whole line
    bool injected = false; // failed on purpose by strace's inject

    [[nodiscard]] bool failed() const { return result.startsWith(u'-'); }
    // sync and syncfs wait for every program's data, not only this one's.
    [[nodiscard]] bool syncsEverything() const
    {
        return name == QLatin1String("syncfs") || name == QLatin1String("sync");
    }
};

// What is wrong with a call that an order test records: it failed, or it waits for every
// program's data. Empty when nothing is.
inline QString fault(const Call &call)
{
    if (call.failed())
        return QStringLiteral("failed: ") + call.text;
    if (call.syncsEverything())
        return QStringLiteral("waits for every program's data: ") + call.text;
    return {};
}

// The calls in log, in their order; nothing when log cannot be read.
inline std::optional<QList<Call>> readLog(const QString &log)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QRegularExpression line(QStringLiteral("^\\d+\\s+(\\w+)\\((.*)\\)\\s+=\\s+(-?\\d+)"));
    QList<Call> calls;
    while (!file.atEnd()) {
        const QString text = QString::fromUtf8(file.readLine()).trimmed();
        const QRegularExpressionMatch call = line.match(text);
        if (!call.hasMatch())
            continue;
        calls.append({int(calls.size()) + 1, call.captured(1), call.captured(2), call.captured(3),
                      text, text.endsWith(QLatin1String("(INJECTED)"))});
    }
    return calls;
}

// The path of a descriptor that strace shows with it, as "5</path>" (-y).
inline QString descriptorPath(const QString &arguments)
{
    static const QRegularExpression descriptor(QStringLiteral("^\\d+<(.*)>"));
    return descriptor.match(arguments).captured(1);
}

} // namespace strace
