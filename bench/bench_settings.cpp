// One settings write with its sync to the file, as every keystroke in a field does.
#include "setup/SettingsStore.h"

#include "TestHost.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

namespace {

void BM_WriteSettingWithSync(benchmark::State &state)
{
    QTemporaryDir dir;
    TestHost host;
    IniSettingsStore store(dir.filePath(QStringLiteral("Gallery.ini")), host);
    for (const SettingKey &entry : {settingkeys::PictureFolder, settingkeys::Rows, settingkeys::Columns,
                                    settingkeys::Height, settingkeys::WebPath})
        store.write(entry, QStringLiteral("/home/someone/Pictures/avatars/"));
    int i = 0;
    for (auto _ : state)
        store.write(settingkeys::Width, QString::number(i++ % 1000));
    if (!host.shown.isEmpty())
        state.SkipWithError("a write failed");
}
BENCHMARK(BM_WriteSettingWithSync)->Unit(benchmark::kMicrosecond);

} // namespace
