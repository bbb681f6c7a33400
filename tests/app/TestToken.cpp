/*
 * Builds a throw-away SoftHSM2 token inside a temporary folder and shapes its contents for tests
 * by shelling out to the test-token script, pkcs11-tool and openssl. The constructor initialises
 * the token and then points SOFTHSM2_CONF at its configuration for the whole process and its
 * children. The member helpers all act on the same dir and temp, so the objects and files they
 * make build on one another. Snapshot and Restore swap dir with a sibling copy, and the destructor
 * finalises SoftHSM and clears P11FAULT before the next token is made.
 */
#include "TestToken.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace {
// Keeps only hex digits and lower-cases them, so "  3A:bf:01\n" gives "3abf01".
std::string HexDigits(const std::string& text)
{
    std::string hex;
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            hex.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return hex;
}
}

// dir and folder are built from temp, which the header declares before them, so temp is
// constructed first.
TTestToken::TTestToken() : dir(temp.Path() + "/token"), folder(temp.Path() + "/certs")
{
    std::filesystem::create_directories(folder);
    Tool("init", "");
    // Overwrites any earlier value, so each new token replaces the last one as the token SoftHSM
    // reads.
    setenv("SOFTHSM2_CONF", (dir + "/softhsm2.conf").c_str(), 1);
}

TTestToken::~TTestToken()
{
    FinalizeSoftHsm();
    // A fault set by one test would otherwise carry over into later runs in this process.
    unsetenv("P11FAULT");
}

void TTestToken::Tool(const std::string& command, const std::string& args) const
{
    Shell(TokenCommand(command, dir, args));
}

void TTestToken::DropPrivateKey(const std::string& idHex)
{
    // Logs in with the fixed PIN and deletes only the private key object with that CKA_ID,
    // discarding the tool's output.
    Shell("pkcs11-tool --module " + Quoted(TOKENCERT_SOFTHSM) + " --login --pin " + Pin +
          " --delete-object --type privkey --id " + idHex + " >/dev/null 2>&1");
}

void TTestToken::MakePublicKeyPrivate(const std::string& label, const std::string& idHex)
{
    const std::string pub = temp.Path() + "/" + idHex + ".pub.der";
    const std::string tool = "pkcs11-tool --module " + Quoted(TOKENCERT_SOFTHSM) + " --login --pin " + Pin;
    Shell("openssl pkey -in " + Quoted(dir + "/keys/" + label + ".pem") + " -pubout -outform DER -out " + Quoted(pub));
    // The old public key is deleted before the private copy is written, so only one pubkey object
    // holds idHex.
    Shell(tool + " --delete-object --type pubkey --id " + idHex + " >/dev/null 2>&1");
    Shell(tool + " --write-object " + Quoted(pub) + " --type pubkey --id " + idHex + " --label " + Quoted(label) +
          " --private >/dev/null 2>&1");
}

void TTestToken::AddKeyWithOldCert(const std::string& type, const std::string& label, const std::string& idHex,
                                   bool shared)
{
    Tool("key", type + " " + Quoted(label) + " " + idHex + (shared ? " shared" : ""));
    const std::string old = temp.Path() + "/old-" + label + ".der";
    // The self-signed certificate goes to a temporary file first and is then stored under the
    // pair's CKA_ID.
    SelfSigned(label, old, 30);
    Tool("cert", Quoted(old) + " " + Quoted(label) + " " + idHex);
}

void TTestToken::AddKeyAgain(const std::string& label, const std::string& idHex)
{
    Tool("again", Quoted(label) + " " + idHex);
}

std::string TTestToken::Issue(const std::string& label, const std::string& path, int days, bool pem)
{
    Shell(Quoted(TOKENCERT_ISSUE_CERT) + " " + Quoted(temp.Path() + "/ca") + " " + Quoted(dir + "/keys/" + label + ".pem") +
          " " + Quoted(path) + " " + std::to_string(days) + " /CN=" + label + (pem ? " pem" : ""));
    // The key identifier is read back from the written file, so it reflects what the CA script
    // actually put there.
    return KeyIdentifierOf(path);
}

void TTestToken::IssueForStranger(const std::string& path)
{
    const std::string key = temp.Path() + "/stranger.pem";
    Shell("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out " + Quoted(key) + " 2>/dev/null");
    // The key is a fresh P-256 key that is never stored on the token, and no validity days are
    // passed to the script.
    Shell(Quoted(TOKENCERT_ISSUE_CERT) + " " + Quoted(temp.Path() + "/ca") + " " + Quoted(key) + " " + Quoted(path));
}

std::string TTestToken::SelfSigned(const std::string& label, const std::string& path, int days)
{
    Tool("mkcert", Quoted(label) + " " + Quoted(path) + " " + std::to_string(days));
    return KeyIdentifierOf(path);
}

void TTestToken::Snapshot()
{
    // The old snapshot is removed first, so that copying does not run into files already there and
    // a second call replaces the first.
    std::filesystem::remove_all(dir + ".snapshot");
    std::filesystem::copy(dir, dir + ".snapshot", std::filesystem::copy_options::recursive);
}

void TTestToken::Restore()
{
    // The whole folder is deleted, so objects made after Snapshot do not survive the copy back.
    std::filesystem::remove_all(dir);
    std::filesystem::copy(dir + ".snapshot", dir, std::filesystem::copy_options::recursive);
}

std::vector<std::string> TTestToken::Objects() const
{
    return TokenObjects(dir);
}

TBytes TTestToken::CertValue(const std::string& idHex) const
{
    return TokenCertValue(dir, idHex, temp.Path() + "/read-back.der");
}

std::string KeyIdentifierOf(const std::string& certFile)
{
    const TBytes bytes = ReadFile(certFile);
    // A leading 0x30 byte, the DER SEQUENCE tag, selects DER; anything else, including an empty
    // file, is treated as PEM.
    const std::string format = !bytes.empty() && bytes[0] == 0x30 ? "DER" : "PEM";
    const std::string text =
        Capture("openssl x509 -inform " + format + " -in " + Quoted(certFile) + " -noout -ext subjectKeyIdentifier");
    const auto lineEnd = text.find('\n');
    // The first output line is a header that holds hex-looking letters, so only the text after it
    // is scanned. When there is no line break, the result is empty.
    return lineEnd == std::string::npos ? std::string() : HexDigits(text.substr(lineEnd));
}

TBytes DerOf(const std::string& certFile)
{
    const TBytes bytes = ReadFile(certFile);
    // DER input is returned as read; PEM is converted by openssl into a private temporary file.
    if (!bytes.empty() && bytes[0] == 0x30)
        return bytes;
    TTempDir temp;
    const std::string der = temp.Path() + "/cert.der";
    std::system(("openssl x509 -in " + Quoted(certFile) + " -outform DER -out " + Quoted(der) + " 2>/dev/null").c_str());
    return ReadFile(der);
}
