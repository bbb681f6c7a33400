// SPDX-License-Identifier: Apache-2.0
// Matching 50 token keys against 10,000 folder certificates.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "BenchCerts.h"
#include "Fixtures.h"
#include "certs/Matching.h"

namespace {

void BM_Match50KeysBy10000Certs(benchmark::State& state)
{
    std::vector<TBytes> certs;
    for (int i = 0; certs.size() < 10000; ++i)
        certs.push_back(Fixture(kBenchCerts[static_cast<std::size_t>(i) % std::size(kBenchCerts)]));

    // Three keys the certificates fit (each holding its current certificate), the rest
    // random moduli and EC points that fit none.
    std::vector<TKeyRecord> keys(3);
    keys[0].pubkey = Fixture("rsa.modulus");
    keys[0].cert = Fixture("rsa-ca-t2.der");
    keys[1].pubkey = Fixture("ec256.point");
    keys[2].pubkey = Fixture("ec521.point");
    std::mt19937 random(7);
    while (keys.size() < 50) {
        TKeyRecord key;
        const bool ec = keys.size() % 2 == 0;
        key.pubkey.resize(ec ? 67 : 256);
        for (auto& b : key.pubkey)
            b = static_cast<std::uint8_t>(random());
        if (ec) {
            key.pubkey[0] = 0x04;
            key.pubkey[1] = 0x41;
            key.pubkey[2] = 0x04;
        }
        keys.push_back(key);
    }

    for (auto _ : state) {
        bool someEquals = false;
        MatchCertificates(keys, certs, someEquals, kFixturesValid);
        benchmark::DoNotOptimize(keys.data());
    }
}
BENCHMARK(BM_Match50KeysBy10000Certs)->Unit(benchmark::kMillisecond);

}  // namespace
