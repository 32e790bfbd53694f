// Password protection with libsodium.
#include "web/Passwords.h"

#include <sodium.h>

#include <cctype>

namespace web {

std::string ProtectPassword(const std::string& password) {
    // sodium_init must succeed before libsodium is used, and a failure returns the empty string
    // that callers read as hashing failed.
    if (sodium_init() < 0) return {};
    char out[crypto_pwhash_STRBYTES];
    // crypto_pwhash_str writes a NUL-terminated string that carries its own salt and limits, so
    // verifying needs no other stored field.
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return out;
}

bool PasswordMatches(const std::string& stored, const std::string& typed) {
    // Only values starting with $argon2 are verified as hashes. Any other stored value is compared
    // byte for byte, and an empty one never matches.
    if (stored.rfind("$argon2", 0) == 0) {
        if (sodium_init() < 0) return false;
        return crypto_pwhash_str_verify(stored.c_str(), typed.data(), typed.size()) == 0;
    }
    return !stored.empty() && stored == typed;
}

std::string AddUser(core::Profile& profile, const std::string& name, int level,
                    const std::string& password) {
    // Names and passwords are limited to 1..31 letters, digits or underscores, and the level to
    // 0..3; the first rule broken is returned as the reason.
    if (name.empty() || name.size() > 31) return "the user name must have 1 to 31 characters";
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return "the user name may hold only letters, digits and _";
    if (level < 0 || level > 3) return "the level must be 0..3";
    if (password.empty() || password.size() > 31)
        return "the password must have 1 to 31 characters";
    for (char c : password)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return "the password may hold only letters, digits and _ (what the login form sends)";
    std::string hash = ProtectPassword(password);
    if (hash.empty()) return "the password could not be protected";
    // Entries are numbered from 1 to PasswordNum. The loop stops at the first entry with this
    // name, or at count + 1 when no entry has it.
    int count = profile.GetInt(kPasswordSection, "PasswordNum", 0);
    int k = 1;
    while (k <= count &&
           profile.GetString(kPasswordSection, "Username" + std::to_string(k)) != name)
        ++k;
    bool ok = profile.Edit([&](core::ProfileEdit& e) {
        const std::string n = std::to_string(k);
        // Only a new entry raises PasswordNum. Example: with count 3 and no match, k is 4, so
        // PasswordNum becomes 4 and Username4, Password4 and Level4 are written.
        if (k > count) e.WriteInt(kPasswordSection, "PasswordNum", k);
        e.WriteString(kPasswordSection, "Username" + n, name);
        e.WriteString(kPasswordSection, "Password" + n, hash);
        e.WriteInt(kPasswordSection, "Level" + n, level);
        return true;
    });
    return ok ? std::string() : "the profile could not be written";
}

}  // namespace web
