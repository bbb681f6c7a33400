#include "TestToken.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace {
std::string Capture(const std::string& commandLine)
{
    std::string out;
    if (std::FILE* pipe = popen(commandLine.c_str(), "r")) {
        std::array<char, 4096> buf;
        std::size_t n;
        while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0)
            out.append(buf.data(), n);
        pclose(pipe);
    }
    return out;
}

std::string HexDigits(const std::string& text)
{
    std::string hex;
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            hex.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return hex;
}
}

TTempDir::TTempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tokencert-app-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    path = pattern;
}

TTempDir::~TTempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

void Shell(const std::string& commandLine)
{
    if (std::system(commandLine.c_str()) != 0)
        throw std::runtime_error("failed: " + commandLine);
}

std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

TBytes ReadFile(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TTestToken::TTestToken() : dir(temp.Path() + "/token"), folder(temp.Path() + "/certs")
{
    std::filesystem::create_directories(folder);
    Shell(Tool("init " + Quoted(dir)));
    setenv("SOFTHSM2_CONF", (dir + "/softhsm2.conf").c_str(), 1);
}

TTestToken::~TTestToken()
{
    if (void* module = dlopen(TOKENCERT_SOFTHSM, RTLD_NOW | RTLD_NOLOAD)) {
        using Finalize = unsigned long (*)(void*);
        if (auto finalize = reinterpret_cast<Finalize>(dlsym(module, "C_Finalize")))
            finalize(nullptr);
        dlclose(module);
    }
    unsetenv("P11FAULT");
}

std::string TTestToken::Tool(const std::string& args) const
{
    return Quoted(TOKENCERT_SOFTHSM_TOKEN) + " " + args;
}

void TTestToken::DropPrivateKey(const std::string& idHex)
{
    Shell("pkcs11-tool --module " + Quoted(TOKENCERT_SOFTHSM) + " --login --pin " + Pin +
          " --delete-object --type privkey --id " + idHex + " >/dev/null 2>&1");
}

void TTestToken::AddKeyWithOldCert(const std::string& type, const std::string& label, const std::string& idHex)
{
    Shell(Tool("key " + Quoted(dir) + " " + type + " " + Quoted(label) + " " + idHex));
    const std::string old = temp.Path() + "/old-" + label + ".der";
    SelfSigned(label, old, 30);
    Shell(Tool("cert " + Quoted(dir) + " " + Quoted(old) + " " + Quoted(label) + " " + idHex));
}

std::string TTestToken::Issue(const std::string& label, const std::string& path, int days, bool pem)
{
    Shell(Quoted(TOKENCERT_ISSUE_CERT) + " " + Quoted(temp.Path() + "/ca") + " " + Quoted(dir + "/keys/" + label + ".pem") +
          " " + Quoted(path) + " " + std::to_string(days) + " /CN=" + label + (pem ? " pem" : ""));
    return KeyIdentifierOf(path);
}

void TTestToken::IssueForStranger(const std::string& path)
{
    const std::string key = temp.Path() + "/stranger.pem";
    Shell("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out " + Quoted(key) + " 2>/dev/null");
    Shell(Quoted(TOKENCERT_ISSUE_CERT) + " " + Quoted(temp.Path() + "/ca") + " " + Quoted(key) + " " + Quoted(path));
}

std::string TTestToken::SelfSigned(const std::string& label, const std::string& path, int days)
{
    Shell(Tool("mkcert " + Quoted(dir) + " " + Quoted(label) + " " + Quoted(path) + " " + std::to_string(days)));
    return KeyIdentifierOf(path);
}

std::vector<std::string> TTestToken::Objects() const
{
    std::istringstream lines(Capture(Tool("objects " + Quoted(dir))));
    std::vector<std::string> objects;
    for (std::string line; std::getline(lines, line);)
        objects.push_back(line);
    std::sort(objects.begin(), objects.end());
    return objects;
}

TBytes TTestToken::CertValue(const std::string& idHex) const
{
    const std::string out = temp.Path() + "/read-back.der";
    std::filesystem::remove(out);
    std::system(Tool("read-cert " + Quoted(dir) + " " + idHex + " " + Quoted(out)).c_str());
    return ReadFile(out);
}

std::string KeyIdentifierOf(const std::string& certFile)
{
    const TBytes bytes = ReadFile(certFile);
    const std::string format = !bytes.empty() && bytes[0] == 0x30 ? "DER" : "PEM";
    const std::string text =
        Capture("openssl x509 -inform " + format + " -in " + Quoted(certFile) + " -noout -ext subjectKeyIdentifier");
    const auto lineEnd = text.find('\n');
    return lineEnd == std::string::npos ? std::string() : HexDigits(text.substr(lineEnd));
}

TBytes DerOf(const std::string& certFile)
{
    const TBytes bytes = ReadFile(certFile);
    if (!bytes.empty() && bytes[0] == 0x30)
        return bytes;
    TTempDir temp;
    const std::string der = temp.Path() + "/cert.der";
    std::system(("openssl x509 -in " + Quoted(certFile) + " -outform DER -out " + Quoted(der) + " 2>/dev/null").c_str());
    return ReadFile(der);
}
