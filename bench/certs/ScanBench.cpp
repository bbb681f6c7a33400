// Scanning a folder of 10,000 files against the floor: reading the files the scan reads.
#include <benchmark/benchmark.h>

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "BenchCerts.h"
#include "Fixtures.h"
#include "certs/CertFolder.h"

namespace {

constexpr std::size_t kFiles = 10000;

// A realistic folder: DER and PEM certificates, other files beside them, certificate names
// of the wrong size and files that only look like certificates by name.
struct ScanFolder {
    TempFolder folder;
    std::vector<std::string> candidates; // the files the scan reads

    ScanFolder()
    {
        std::vector<TBytes> ders, pems;
        for (const char* name : kBenchCerts)
            ders.push_back(Fixture(name));
        for (const char* name : kBenchPems)
            pems.push_back(Fixture(name));
        for (std::size_t i = 0; i < kFiles; ++i) {
            const std::string stem = "f" + std::to_string(i);
            const TBytes& der = ders[i % ders.size()];
            const TBytes& pem = pems[i % pems.size()];
            switch (i % 10) {
            case 0: case 1: case 2: case 3:
                Add(stem + ".cer", der, true);
                break;
            case 4: case 5: case 6:
                Add(stem + ".crt", pem, true);
                break;
            case 7:
                Add(stem + (i % 20 == 7 ? ".txt" : ".pem"), pem, false);
                break;
            case 8:
                Add(stem + ".cer", TBytes(i % 20 == 8 ? 100 : 9000, 0x30), false);
                break;
            default:
                Add(stem + ".cfg", TBytes(600, 'x'), true);
            }
        }
    }

    void Add(const std::string& name, const TBytes& data, bool candidate)
    {
        WriteFile(folder.path() / name, data);
        if (candidate)
            candidates.push_back((folder.path() / name).string());
    }
};

const ScanFolder& TheFolder()
{
    static const ScanFolder folder;
    return folder;
}

void BM_ScanFolder(benchmark::State& state)
{
    const std::string folder = TheFolder().folder.text();
    std::size_t found = 0;
    for (auto _ : state) {
        const auto certs = LoadCertificates(folder);
        found = certs.size();
        benchmark::DoNotOptimize(certs.data());
    }
    state.counters["certs"] = static_cast<double>(found);
}
BENCHMARK(BM_ScanFolder)->Unit(benchmark::kMillisecond);

// The floor: open, read and close each file the scan reads, knowing their names already.
void BM_ReadCandidatesOnly(benchmark::State& state)
{
    std::uint8_t buffer[8000];
    for (auto _ : state) {
        std::size_t total = 0;
        for (const auto& path : TheFolder().candidates) {
            const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            const ssize_t n = read(fd, buffer, sizeof buffer);
            close(fd);
            total += n > 0 ? static_cast<std::size_t>(n) : 0;
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["files"] = static_cast<double>(TheFolder().candidates.size());
}
BENCHMARK(BM_ReadCandidatesOnly)->Unit(benchmark::kMillisecond);

// The floor with the file system's share of the scan added: list the folder, look up the size
// of every file with a certificate name, read those of the right size. No decoding.
void BM_ListStatReadOnly(benchmark::State& state)
{
    const std::string folder = TheFolder().folder.text() + "/";
    std::uint8_t buffer[8000];
    for (auto _ : state) {
        std::size_t total = 0;
        DIR* dir = opendir(folder.c_str());
        while (const dirent* entry = readdir(dir)) {
            const char* dot = std::strrchr(entry->d_name, '.');
            if (dot == nullptr || (dot[1] | 0x20) != 'c')
                continue;
            struct stat st {};
            if (fstatat(dirfd(dir), entry->d_name, &st, 0) != 0 || st.st_size <= 150 || st.st_size >= 8000)
                continue;
            const int fd = open((folder + entry->d_name).c_str(), O_RDONLY | O_CLOEXEC);
            const ssize_t n = read(fd, buffer, sizeof buffer);
            close(fd);
            total += n > 0 ? static_cast<std::size_t>(n) : 0;
        }
        closedir(dir);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ListStatReadOnly)->Unit(benchmark::kMillisecond);

} // namespace
