// SPDX-License-Identifier: Apache-2.0
#include "TestToken.h"

#include <stdlib.h>

#include <cctype>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace {
// Only hex digits are kept, in lower case, so "AB:cd:12" becomes "abcd12".
std::string HexDigits(const std::string& text)
{
    std::string hex;
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            hex.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return hex;
}
}  // namespace

// FDir is built from FTemp.Path(), so FTemp must already be constructed, which means it is
// declared ahead of FDir.
TTokenFolder::TTokenFolder(const std::string& subfolder) : FDir(FTemp.Path() + subfolder) { }

TTokenFolder::~TTokenFolder()
{
    // Finalising first makes the next test's C_Initialize read its own configuration; the two
    // variables are the ones the derived constructors set.
    FinalizeSoftHsm();
    unsetenv("P11FAULT");
    unsetenv("XDG_STATE_HOME");
}

void TTokenFolder::PointSoftHsmHere() const
{
    setenv("SOFTHSM2_CONF", (FDir + "/softhsm2.conf").c_str(), 1);
}

std::string TTokenFolder::Tool(const std::string& command, const std::string& args) const
{
    return Shell(TokenCommand(command, FDir, args));
}

std::vector<std::string> TTokenFolder::Objects() const
{
    return TokenObjects(FDir);
}

std::optional<TBytes> TTokenFolder::CertValue(const std::string& idHex) const
{
    return TokenCertValue(FDir, idHex, FTemp.Path() + "/read-back.der");
}

// The script initialises the token before SOFTHSM2_CONF points at it. XDG_STATE_HOME is moved into
// the temporary folder, where CopiesFolder looks.
TTestToken::TTestToken() : TTokenFolder("/token"), FFolder(FTemp.Path() + "/certs")
{
    std::filesystem::create_directories(FFolder);
    Tool("init");
    PointSoftHsmHere();
    setenv("XDG_STATE_HOME", (FTemp.Path() + "/state").c_str(), 1);
}

std::string TTestToken::CopiesFolder() const
{
    return FTemp.Path() + "/state/tokencert";
}

// An empty subfolder makes FDir the temporary folder itself. The snapshot is copied into it, and
// "rebase" is run only after the copy.
TSnapshotToken::TSnapshotToken(const std::string& faults) : TTokenFolder("")
{
    std::filesystem::copy(TOKEN_SNAPSHOT_DIR, FDir, std::filesystem::copy_options::recursive);
    Tool("rebase");
    PointSoftHsmHere();
    setenv("P11FAULT", faults.c_str(), 1);
}

TBytes TSnapshotToken::CertFile(const std::string& name) const
{
    return ReadFile(FDir + "/certs/" + name);
}

TBytes TSnapshotToken::Witness(const std::string& idHex) const
{
    // The first whitespace-separated word of the witness file is the hex; an empty file throws.
    const TBytes text = ReadFile(FDir + "/witness/" + idHex + ".hex");
    std::istringstream words(std::string(text.begin(), text.end()));
    std::string hex;
    if (!(words >> hex))
        throw std::runtime_error("no witness for key " + idHex);
    return FromHex(hex);
}

void TTestToken::DropPrivateKey(const std::string& idHex)
{
    DropObject("privkey", idHex);
}

void TTestToken::DropObject(const std::string& type, const std::string& idHex)
{
    // type and idHex go in unquoted; any failure of pkcs11-tool throws, since Shell checks its
    // exit.
    Shell("pkcs11-tool --module " + Quoted(TOKENCERT_SOFTHSM) + " --login --pin " + Pin + " --delete-object --type " +
          type + " --id " + idHex + " >/dev/null 2>&1");
}

void TTestToken::MakePublicKeyPrivate(const std::string& label, const std::string& idHex)
{
    const std::string pub = FTemp.Path() + "/" + idHex + ".pub.der";
    const std::string tool = "pkcs11-tool --module " + Quoted(TOKENCERT_SOFTHSM) + " --login --pin " + Pin;
    // The public key is rebuilt from the key's PEM, then the old public object is deleted and
    // written again with --private. After that it is seen only after login.
    Shell("openssl pkey -in " + Quoted(FDir + "/keys/" + label + ".pem") + " -pubout -outform DER -out " + Quoted(pub));
    Shell(tool + " --delete-object --type pubkey --id " + idHex + " >/dev/null 2>&1");
    Shell(tool + " --write-object " + Quoted(pub) + " --type pubkey --id " + idHex + " --label " + Quoted(label) +
          " --private >/dev/null 2>&1");
}

void TTestToken::AddKeyWithOldCert(const std::string& type, const std::string& label, const std::string& idHex,
                                   bool shared)
{
    Tool("key", type + " " + Quoted(label) + " " + idHex + (shared ? " shared" : ""));
    const std::string old = FTemp.Path() + "/old-" + label + ".der";
    // The old certificate is self-signed for OldCertDays and stored under the same id as the key.
    SelfSigned(label, old, OldCertDays);
    Tool("cert", Quoted(old) + " " + Quoted(label) + " " + idHex);
}

void TTestToken::AddKeyAgain(const std::string& label, const std::string& idHex)
{
    Tool("again", Quoted(label) + " " + idHex);
}

std::string TTestToken::Issue(const std::string& label, const std::string& path, int days, bool pem)
{
    return IssueFor(label, path, std::to_string(days), pem);
}

std::string TTestToken::IssueBetween(const std::string& label, const std::string& path, const std::string& notBefore,
                                     const std::string& notAfter)
{
    // The validity is passed as "notBefore:notAfter" in place of a day count, and the result is
    // always DER.
    return IssueFor(label, path, notBefore + ":" + notAfter, false);
}

std::string TTestToken::IssueFor(const std::string& label, const std::string& path, const std::string& validity,
                                 bool pem)
{
    Shell(Quoted(TOKENCERT_ISSUE_CERT) + " " + Quoted(FTemp.Path() + "/ca") + " " +
          Quoted(FDir + "/keys/" + label + ".pem") + " " + Quoted(path) + " " + validity + " /CN=" + label +
          (pem ? " pem" : ""));
    return KeyIdentifierOf(path);
}

void TTestToken::IssueForStranger(const std::string& path)
{
    const std::string key = FTemp.Path() + "/stranger.pem";
    // A fresh key that is on no token, so the issued certificate matches no key there.
    Shell("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out " + Quoted(key) + " 2>/dev/null");
    Shell(Quoted(TOKENCERT_ISSUE_CERT) + " " + Quoted(FTemp.Path() + "/ca") + " " + Quoted(key) + " " + Quoted(path));
}

std::string TTestToken::SelfSigned(const std::string& label, const std::string& path, int days)
{
    Tool("mkcert", Quoted(label) + " " + Quoted(path) + " " + std::to_string(days));
    return KeyIdentifierOf(path);
}

void TTestToken::Snapshot()
{
    // The old snapshot is removed first, so a second Snapshot replaces it instead of failing on
    // files already there.
    std::filesystem::remove_all(FDir + ".snapshot");
    std::filesystem::copy(FDir, FDir + ".snapshot", std::filesystem::copy_options::recursive);
}

void TTestToken::Restore()
{
    // Restore needs an earlier Snapshot; without one, the copy throws after FDir is already gone.
    std::filesystem::remove_all(FDir);
    std::filesystem::copy(FDir + ".snapshot", FDir, std::filesystem::copy_options::recursive);
}

std::string KeyIdentifierOf(const std::string& certFile)
{
    const TBytes bytes = ReadFile(certFile);
    // DER certificates begin with the SEQUENCE tag 0x30; anything else is taken as PEM.
    const std::string format = !bytes.empty() && bytes[0] == 0x30 ? "DER" : "PEM";
    const std::string text =
        Capture("openssl x509 -inform " + format + " -in " + Quoted(certFile) + " -noout -ext subjectKeyIdentifier");
    const auto lineEnd = text.find('\n');
    // openssl prints a header line and then the value. Only text after the first newline is used,
    // so hex digits in the header are not taken; no newline gives an empty identifier.
    return lineEnd == std::string::npos ? std::string() : HexDigits(text.substr(lineEnd));
}

TBytes DerOf(const std::string& certFile)
{
    const TBytes bytes = ReadFile(certFile);
    if (!bytes.empty() && bytes[0] == 0x30)
        return bytes;
    // The temporary folder goes when the function returns, after ReadFile has already copied its
    // bytes.
    TTempDir temp;
    const std::string der = temp.Path() + "/cert.der";
    Shell("openssl x509 -in " + Quoted(certFile) + " -outform DER -out " + Quoted(der) + " 2>/dev/null");
    return ReadFile(der);
}

std::string ConsoleTokenLine()
{
    const std::vector<TListedToken> listed = TokensListed();
    // The serial of the first listed token is used, or "?" when pkcs11-tool lists none.
    return "Токен «tokencert» (серійний номер " + (listed.empty() ? "?" : listed.front().serial) + ")\n";
}
