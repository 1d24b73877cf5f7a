// Runs a fuzz target over saved inputs without libFuzzer, so the corpus doubles as a
// regression test in any build. Each argument is an input file or a folder of them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

bool runFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return false;
    }
    const std::vector<char> bytes {std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
    // A copy of exactly the input's size, so that reading past its end is caught.
    std::vector<uint8_t> input(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(input.empty() ? nullptr : input.data(), input.size());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <input file or folder>...\n", argv[0]);
        return 2;
    }
    std::size_t ran = 0;
    for (int a = 1; a < argc; ++a) {
        const std::filesystem::path target(argv[a]);
        std::error_code error;
        if (std::filesystem::is_regular_file(target, error)) {
            if (!runFile(target))
                return 1;
            ++ran;
            continue;
        }
        if (!std::filesystem::is_directory(target, error)) {
            std::fprintf(stderr, "no such input file or folder: %s\n", argv[a]);
            return 1;
        }
        std::vector<std::filesystem::path> files;
        for (const auto &entry : std::filesystem::directory_iterator(target, error)) {
            if (entry.is_regular_file())
                files.push_back(entry.path());
        }
        if (error) {
            std::fprintf(stderr, "cannot list %s: %s\n", argv[a], error.message().c_str());
            return 1;
        }
        if (files.empty()) {
            std::fprintf(stderr, "no inputs in %s\n", argv[a]);
            return 1;
        }
        std::sort(files.begin(), files.end());
        for (const auto &file : files) {
            std::printf("%s\n", file.c_str());
            std::fflush(stdout);
            if (!runFile(file))
                return 1;
            ++ran;
        }
    }
    std::printf("ran %zu inputs\n", ran);
    return 0;
}
