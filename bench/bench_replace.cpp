// Replace against plain single passes over the same 1 MiB text with 10,000 placeholders.
#include "Replace.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <malloc.h>

namespace {

QByteArray sampleText()
{
    constexpr qsizetype Size = 1 << 20;
    constexpr int Occurrences = 10000;
    const QByteArray filler(
        "<td class=\"cell\">lorem ipsum dolor sit amet, consectetur adipiscing</td>\r\n");
    QByteArray text;
    text.reserve(Size);
    const qsizetype stretch = Size / Occurrences - 10;
    for (int i = 0; i < Occurrences; ++i) {
        for (qsizetype left = stretch; left > 0; left -= filler.size())
            text += filler.left(std::min(left, filler.size()));
        text += "##HEADER##";
    }
    while (text.size() < Size)
        text += 'x';
    return text;
}

const QByteArray &text()
{
    static const QByteArray sample = sampleText();
    return sample;
}

void setBytes(benchmark::State &state)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * text().size());
}

// The baseline: one plain pass that reads every byte and writes it to a new text.
void BM_SinglePassCopy(benchmark::State &state)
{
    const QByteArray &input = text();
    const qsizetype size = input.size();
    for (auto _ : state) {
        QByteArray out(size, Qt::Uninitialized);
        char *target = out.data();
        const char *source = input.constData();
        for (qsizetype i = 0; i < size; ++i)
            target[i] = source[i];
        benchmark::DoNotOptimize(out.data());
    }
    setBytes(state);
}
BENCHMARK(BM_SinglePassCopy);

// For scale: the fastest possible copy, with no look at the bytes.
void BM_MemcpyCopy(benchmark::State &state)
{
    for (auto _ : state) {
        QByteArray out(text().size(), Qt::Uninitialized);
        std::memcpy(out.data(), text().constData(), size_t(text().size()));
        benchmark::DoNotOptimize(out.data());
    }
    setBytes(state);
}
BENCHMARK(BM_MemcpyCopy);

void BM_Replace(benchmark::State &state)
{
    const QByteArray replacement("Page 12 of 800");
    for (auto _ : state) {
        QByteArray page = text();
        benchmark::DoNotOptimize(gallery::Replace(page, "##HEADER##", replacement).data());
    }
    setBytes(state);
}
BENCHMARK(BM_Replace);

} // namespace

int main(int argc, char **argv)
{
    // Keep freed memory in the heap, so that neither side pays for the allocator handing
    // pages back to the system and faulting them in again on every round.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
