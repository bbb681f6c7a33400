/*
 * Implements the test-token fixture and its helpers. The constructor copies the prepared snapshot
 * into a temporary folder, runs the script's rebase command on the copy, and points SOFTHSM2_CONF
 * and P11FAULT at it for the modules loaded afterwards. The destructor finalises SoftHSM and
 * clears the fault directives. The accessors pass the copy's folder to token helpers.
 * OpenTestToken returns the first listed token that accepts a read-write session.
 */
#include "TestToken.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "token/TokenOps.h"

const std::string SoftHsmModule = TOKENCERT_SOFTHSM, FaultModule = FAULT_MODULE,
                  FaultModuleNoList = FAULT_MODULE_NOLIST, FaultModuleNoSlotInfo = FAULT_MODULE_NOSLOTINFO;

TTestToken::TTestToken(const std::string& faults) : dir(temp.Path())
{
    // The copy comes first, because rebase and the configuration path both work on the copied
    // files.
    std::filesystem::copy(TOKEN_SNAPSHOT_DIR, dir, std::filesystem::copy_options::recursive);
    Tool("rebase");
    setenv("SOFTHSM2_CONF", (dir + "/softhsm2.conf").c_str(), 1);
    setenv("P11FAULT", faults.c_str(), 1);
}

TTestToken::~TTestToken()
{
    FinalizeSoftHsm();
    unsetenv("P11FAULT");
}

std::string TTestToken::Tool(const std::string& command, const std::string& args) const
{
    return Shell(TokenCommand(command, dir, args));
}

std::vector<std::string> TTestToken::Objects() const
{
    return TokenObjects(dir);
}

TBytes TTestToken::CertValue(const std::string& idHex) const
{
    // The third argument is a scratch file inside the copy for the tool's output.
    return TokenCertValue(dir, idHex, dir + "/read-" + idHex + ".der");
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
        // A null session moves on to the next entry; once the list is exhausted, the function
        // throws.
        if (open.session)
            return open;
    }
    throw std::runtime_error("the test token is not listed");
}

bool LogInAsUser(TPKCS11Session& session)
{
    const std::string pin = TTestToken::Pin;
    return session.Login(CKU_USER, &pin) == CKR_OK;
}
