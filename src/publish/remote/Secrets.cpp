#include "publish/remote/Secrets.h"

#include "publish/remote/Connection.h"
#include "publish/script/RemoteAddress.h"

#include <openssl/evp.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace qle::publish {

namespace {

// The body of the OpenSSH key file, decoded: "openssh-key-v1\0", then the cipher name as a
// length-prefixed string ("none" when not encrypted).
bool OpenSshKeyIsEncrypted(const std::string& text)
{
    const std::string begin = "-----BEGIN OPENSSH PRIVATE KEY-----";
    const auto start = text.find(begin);
    const auto end = text.find("-----END", start);
    if (start == std::string::npos || end == std::string::npos)
        return false;
    std::string base64;
    for (char c : text.substr(start + begin.size(), end - start - begin.size()))
        if (c != '\n' && c != '\r' && c != ' ')
            base64 += c;
    std::string bytes(base64.size(), '\0');
    const int size =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                        reinterpret_cast<const unsigned char*>(base64.data()), static_cast<int>(base64.size()));
    const std::string magic("openssh-key-v1\0", 15);
    if (size < 19 || bytes.compare(0, magic.size(), magic) != 0)
        return false;
    const auto* length = reinterpret_cast<const unsigned char*>(bytes.data() + 15);
    const std::size_t nameSize = (std::size_t(length[0]) << 24) | (std::size_t(length[1]) << 16) |
                                 (std::size_t(length[2]) << 8) | std::size_t(length[3]);
    return 19 + nameSize <= static_cast<std::size_t>(size) && bytes.compare(19, nameSize, "none") != 0;
}

} // namespace

bool KeyFileIsEncrypted(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    const std::string key = text.str();
    if (key.find("ENCRYPTED") != std::string::npos)
        return true; // PEM: "Proc-Type: 4,ENCRYPTED" or "BEGIN ENCRYPTED PRIVATE KEY"
    return OpenSshKeyIsEncrypted(key);
}

SecretNeeded SecretFor(const FtpSettings& ftp)
{
    const Protocol protocol = ParseProtocol(ftp.protocol).value_or(Protocol::Ftp);
    if (protocol == Protocol::Git) {
        auto address = ParseAddress(protocol, ftp.server);
        // A repository of this computer asks nothing; one over HTTPS may be public, so it asks
        // only for the token the author left out, as FTP asks for its password.
        if (address && address->transport == Transport::File)
            return SecretNeeded::None;
        if (!address || address->transport != Transport::Ssh)
            return ftp.password.empty() ? SecretNeeded::Password : SecretNeeded::None;
    } else if (protocol != Protocol::Sftp) {
        return ftp.password.empty() ? SecretNeeded::Password : SecretNeeded::None;
    }
    if (!ftp.keyFile.empty())
        return KeyFileIsEncrypted(ftp.keyFile) ? SecretNeeded::Passphrase : SecretNeeded::None;
    // No key file: the password, or the SSH agent when one runs.
    if (!ftp.password.empty() || std::getenv("SSH_AUTH_SOCK"))
        return SecretNeeded::None;
    return SecretNeeded::Password;
}

std::string SecretPrompt(SecretNeeded needed, const FtpSettings& ftp)
{
    if (needed == SecretNeeded::Passphrase)
        return "Passphrase of the key file " + ftp.keyFile + ": ";
    return "Password for " + ftp.userName + " at " + ftp.server + ": ";
}

} // namespace qle::publish
