// SPDX-License-Identifier: Apache-2.0
// Scanning a folder of 10,000 files against the floor: reading the files the scan reads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "BenchCerts.h"
#include "Fixtures.h"
#include "folder/CertFolder.h"
#include "folder/FileSystem.h"

namespace {

constexpr std::size_t kFiles = 10000;

// A realistic folder: DER and PEM certificates, other files beside them, certificate names
// of the wrong size and files that only look like certificates by name.
struct ScanFolder {
    TTempDir folder;
    std::vector<std::string> candidates;  // names of the files the scan reads

    ScanFolder()
    {
        std::vector<TBytes> ders, pems;
        for (const char* name : kBenchCerts)
            ders.push_back(Fixture(name));
        for (const char* name : kBenchPems)
            pems.push_back(Fixture(name));
        for (std::size_t i = 0; i < kFiles; ++i) {
            std::string stem = "f";
            stem += std::to_string(i);
            const TBytes& der = ders[i % ders.size()];
            const TBytes& pem = pems[i % pems.size()];
            switch (i % 10) {
            case 0:
            case 1:
            case 2:
            case 3: Add(stem + ".cer", der, true); break;
            case 4:
            case 5:
            case 6: Add(stem + ".crt", pem, true); break;
            case 7: Add(stem + (i % 20 == 7 ? ".txt" : ".pem"), pem, i % 20 != 7); break;
            case 8: Add(stem + ".cer", TBytes(i % 20 == 8 ? 100 : 9000, 0x30), false); break;
            default: Add(stem + ".cfg", TBytes(600, 'x'), true);
            }
        }
    }

    void Add(const std::string& name, const TBytes& data, bool candidate)
    {
        WriteFile(folder.File(name), data);
        if (candidate)
            candidates.push_back(name);
    }
};

const ScanFolder& TheFolder()
{
    static const ScanFolder folder;
    return folder;
}

void BM_ScanFolder(benchmark::State& state)
{
    const std::string folder = TheFolder().folder.Path();
    std::size_t found = 0;
    for (auto _ : state) {
        const TFolderScan scan = ScanCertFolder(folder);
        found = scan.certs.size();
        benchmark::DoNotOptimize(scan.certs.data());
    }
    state.counters["certs"] = static_cast<double>(found);
}
BENCHMARK(BM_ScanFolder)->Unit(benchmark::kMillisecond);

// Each file the scan reads, known by name already, opened beside the open folder, its size
// taken from the open file and that many bytes read to where bufferFor(size) says.
template <typename BufferFor>
std::size_t ReadCandidates(BufferFor bufferFor)
{
    std::size_t total = 0;
    const int dirFd = open(TheFolder().folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const auto& name : TheFolder().candidates) {
        const int fd = openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st { };
        fstat(fd, &st);
        const auto size = std::min<std::size_t>(static_cast<std::size_t>(st.st_size), 8000);
        const ssize_t n = read(fd, bufferFor(size), size);
        close(fd);
        total += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    close(dirFd);
    return total;
}

// The floor: reading the files the scan reads, and nothing more.
void BM_ReadCandidatesOnly(benchmark::State& state)
{
    std::uint8_t buffer[8000];
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadCandidates([&](std::size_t) { return buffer; }));
    state.counters["files"] = static_cast<double>(TheFolder().candidates.size());
}
BENCHMARK(BM_ReadCandidatesOnly)->Unit(benchmark::kMillisecond);

// The floor plus holding every file read in an array of its own, as the scan holds what it
// returns: shows the share of the result's memory in the scan's cost.
void BM_ReadCandidatesKept(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<TBytes> kept;
        benchmark::DoNotOptimize(ReadCandidates([&](std::size_t size) { return kept.emplace_back(size).data(); }));
    }
}
BENCHMARK(BM_ReadCandidatesKept)->Unit(benchmark::kMillisecond);

// The scan's file-system share: list the folder and read the files of certificate name and
// size as the scan does, without decoding or keeping them.
void BM_ReadFolderFilesOnly(benchmark::State& state)
{
    const std::string folder = TheFolder().folder.Path() + kFolderSeparator;
    struct TReader final : TFolderReader {
        bool Wanted(std::string_view name) override
        {
            const auto dot = name.rfind('.');
            if (dot == std::string_view::npos || dot + 1 == name.size())
                return false;
            const std::string_view extension = name.substr(dot + 1);
            return (extension[0] | 0x20) == 'c' || extension == "pem" || extension == "der";
        }
        bool SizeWanted(std::string_view, std::uint64_t size) override { return size > 150 && size < 8000; }
        void OnFile(std::string_view, TBytes&& contents) override
        {
            total += contents.size();
            ++files;
        }
        void OnRefused(std::string_view, TEntryRefusal) override { }
        std::size_t total = 0, files = 0;
    };
    std::size_t files = 0;
    for (auto _ : state) {
        TReader reader;
        ReadFolderFiles(folder, reader);
        benchmark::DoNotOptimize(reader.total);
        files = reader.files;
    }
    state.counters["files"] = static_cast<double>(files);
}
BENCHMARK(BM_ReadFolderFilesOnly)->Unit(benchmark::kMillisecond);

}  // namespace
