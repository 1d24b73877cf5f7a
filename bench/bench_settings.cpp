// One settings write with its sync to the file, as every keystroke in a field does, beside
// a plain atomic write of the same bytes: the difference is what the store itself costs.
#include "setup/SettingsStore.h"

#include "TestHost.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

namespace settingkeys = shared::settingkeys;

namespace {

// The five other entries, so that the file has its real size.
void fillStore(setup::SettingsStore &store)
{
    for (const shared::SettingKey &entry :
         {settingkeys::PictureFolder, settingkeys::Rows, settingkeys::Columns, settingkeys::Height,
          settingkeys::WebPath})
        store.write(entry, QStringLiteral("/home/someone/Pictures/avatars/"));
}

void BM_WriteSettingWithSync(benchmark::State &state)
{
    QTemporaryDir dir;
    TestHost host;
    setup::IniSettingsStore store(dir.filePath(QStringLiteral("Gallery.ini")), host);
    fillStore(store);
    int i = 0;
    for (auto _ : state)
        store.write(settingkeys::Width, QString::number(i++ % 1000));
    if (!host.shown.isEmpty())
        state.SkipWithError("a write failed");
}
BENCHMARK(BM_WriteSettingWithSync)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void BM_PlainAtomicWriteOfTheSameBytes(benchmark::State &state)
{
    QTemporaryDir dir;
    TestHost host;
    const QString path = dir.filePath(QStringLiteral("Gallery.ini"));
    QByteArray bytes;
    {
        setup::IniSettingsStore store(path, host);
        fillStore(store);
        store.write(settingkeys::Width, QStringLiteral("120"));
        bytes = fileBytes(path);
    }
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temporary = target + ".plain";
    for (auto _ : state) {
        // A file beside it, written, synced and renamed over it.
        const int fd
            = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        bool written = fd >= 0
            && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size()
            && ::fdatasync(fd) == 0;
        written = fd >= 0 && ::close(fd) == 0 && written;
        if (!written || ::rename(temporary.constData(), target.constData()) != 0)
            state.SkipWithError("a write failed");
    }
}
BENCHMARK(BM_PlainAtomicWriteOfTheSameBytes)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// The common case at start-up and for a repeated value: nothing to write.
void BM_WriteUnchangedSetting(benchmark::State &state)
{
    QTemporaryDir dir;
    TestHost host;
    setup::IniSettingsStore store(dir.filePath(QStringLiteral("Gallery.ini")), host);
    fillStore(store);
    store.write(settingkeys::Width, QStringLiteral("120"));
    for (auto _ : state)
        store.write(settingkeys::Width, QStringLiteral("120"));
}
BENCHMARK(BM_WriteUnchangedSetting)->Unit(benchmark::kMicrosecond)->Repetitions(5);

} // namespace
