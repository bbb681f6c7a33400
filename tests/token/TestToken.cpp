#include "TestToken.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "token/Pkcs11Library.h"
#include "token/Pkcs11Session.h"
#include "token/Pkcs11Token.h"
#include "token/TokenOps.h"

const std::string SoftHsmModule = SOFTHSM_MODULE, FaultModule = FAULT_MODULE,
                  FaultModuleNoList = FAULT_MODULE_NOLIST, FaultModuleNoSlotInfo = FAULT_MODULE_NOSLOTINFO;

namespace fs = std::filesystem;

namespace {
std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string Run(const std::string& commandLine)
{
    std::FILE* pipe = popen(commandLine.c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("cannot run " + commandLine);
    std::string output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    if (pclose(pipe) != 0)
        throw std::runtime_error("failed: " + commandLine);
    return output;
}

// SoftHSM2 reads its configuration when initialised; finalising lets the next test's
// C_Initialize find that test's token.
void FinalizeSoftHsm()
{
    if (void* module = dlopen(SoftHsmModule.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
        if (auto finalize = reinterpret_cast<CK_C_Finalize>(dlsym(module, "C_Finalize")))
            finalize(nullptr);
        dlclose(module);
    }
}
}

TTestToken::TTestToken(const std::string& faults)
{
    std::string pattern = (fs::temp_directory_path() / "tokencert-token-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    dir = pattern;
    fs::copy(TOKEN_SNAPSHOT_DIR, dir, fs::copy_options::recursive);
    Tool("rebase");
    setenv("SOFTHSM2_CONF", (dir + "/softhsm2.conf").c_str(), 1);
    setenv("P11FAULT", faults.c_str(), 1);
}

TTestToken::~TTestToken()
{
    FinalizeSoftHsm();
    unsetenv("P11FAULT");
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

std::string TTestToken::Tool(const std::string& command, const std::string& args) const
{
    return Run(Quoted(SOFTHSM_TOKEN_SCRIPT) + " " + command + " " + Quoted(dir) + " " + args);
}

std::vector<std::string> TTestToken::Objects() const
{
    std::istringstream lines(Tool("objects"));
    std::vector<std::string> objects;
    for (std::string line; std::getline(lines, line);)
        objects.push_back(line);
    std::sort(objects.begin(), objects.end());
    return objects;
}

TBytes TTestToken::CertValue(const std::string& idHex) const
{
    const std::string out = dir + "/read-" + idHex + ".der";
    Tool("read-cert", idHex + " " + Quoted(out));
    return ReadFile(out);
}

TBytes TTestToken::CertFile(const std::string& name) const
{
    return ReadFile(dir + "/certs/" + name);
}

TBytes TTestToken::Witness(const std::string& idHex) const
{
    std::ifstream file(dir + "/witness/" + idHex + ".hex");
    std::string hex;
    file >> hex;
    return FromHex(hex);
}

TOpenToken OpenTestToken(const std::string& module)
{
    TOpenToken open;
    // The free slot's token is not initialised and refuses sessions.
    for (const TTokenEntry& entry : LoadTokenList(open.lib, module)) {
        open.token = GetSlotToken(*open.lib, entry.slotIndex);
        open.session = OpenRWSession(*open.token);
        if (open.session)
            return open;
    }
    throw std::runtime_error("the test token is not listed");
}

TBytes FromHex(const std::string& hex)
{
    TBytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string ToHex(const TBytes& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (std::uint8_t b : bytes) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

TBytes ReadFile(const std::string& fileName)
{
    std::ifstream file(fileName, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
