#include "publish/client/SitePassword.h"

#include "store/Database.h"
#include "store/RecordSet.h"
#include "support/MemoryKeyring.h"
#include "support/RecordingUi.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace qle::publish {
namespace {

using test::MemoryKeyring;
using test::RecordingUi;

TEST(KeyringKeyFor, NamesTheAccountWhateverWayTheServerIsWritten)
{
    struct Row
    {
        const char* protocol;
        const char* server;
        const char* user;
        const char* key; // protocol|server|port|user
    };
    const Row rows[] = {
        {"FTP", "ftp.Example.NET", "jo", "FTP|ftp.example.net|21|jo"},
        {"", " ftp.example.net\t", "jo", "FTP|ftp.example.net|21|jo"},
        {"ftps", "127.0.0.1:2121", "jo", "FTPS|127.0.0.1|2121|jo"},
        {"SFTP", "ssh.example.net", "jo", "SFTP|ssh.example.net|22|jo"},
        {"SFTP", "[::1]:2222", "jo", "SFTP|::1|2222|jo"},
        {"SFTP", "::1", "jo", "SFTP|::1|22|jo"},
        // Not a port: the protocol's usual one.
        {"FTP", "ftp.example.net:99999", "jo", "FTP|ftp.example.net|21|jo"},
        // Hosts whose address is a URL: keyed by host, so one account serves every site on it.
        {"GIT", "https://ann@git.example.net/team/site.git", "jo", "GIT|git.example.net|443|ann"},
        {"GIT", "git@git.example.net:team/site.git", "", "GIT|git.example.net|22|git"},
        {"WEBDAV", "https://dav.example.net:8443/remote.php/dav/", "jo", "WEBDAV|dav.example.net|8443|jo"},
        {"WEBDAV", "http://dav.example.net/", "jo", "WEBDAV|dav.example.net|80|jo"},
        {"OTHER", "host.example.net", "jo", "OTHER|host.example.net|0|jo"},
    };
    for (const Row& row : rows) {
        FtpSettings ftp;
        ftp.protocol = row.protocol;
        ftp.server = row.server;
        ftp.userName = row.user;
        EXPECT_EQ(MemoryKeyring::Text(KeyringKeyFor(ftp)), row.key) << row.server;
    }
}

// The SSH agent's presence decides whether an SFTP login without a key file needs a password.
class AgentSocket
{
public:
    explicit AgentSocket(bool present)
    {
        if (const char* old = std::getenv("SSH_AUTH_SOCK"))
            m_old = old;
        if (present)
            ::setenv("SSH_AUTH_SOCK", "/nonexistent/agent", 1);
        else
            ::unsetenv("SSH_AUTH_SOCK");
    }
    ~AgentSocket()
    {
        if (m_old)
            ::setenv("SSH_AUTH_SOCK", m_old->c_str(), 1);
        else
            ::unsetenv("SSH_AUTH_SOCK");
    }

private:
    std::optional<std::string> m_old;
};

TEST(UploadSecret, HandsTheClientTheKeyringsOrTheAskedSecretAndNeverKeepsAnAnswer)
{
    test::TempDir dir;
    test::WriteFile(dir / "locked.key",
                    "-----BEGIN ENCRYPTED PRIVATE KEY-----\nxx\n-----END ENCRYPTED PRIVATE KEY-----\n");
    struct Row
    {
        const char* name;
        const char* protocol;
        bool encryptedKey;
        bool agent;
        const char* inFile; // the site file's password
        const char* shown;  // the editor's box, kept in no file
        bool keyringRuns;
        const char* kept; // in the keyring
        std::optional<std::string> answer;
        std::optional<std::string> expected;
        std::size_t asked;
        std::size_t told; // messages
    };
    const std::optional<std::string> none;
    const Row rows[] = {
        {"the keyring's", "FTP", false, false, "", "", true, "Kept", none, "Kept", 0, 0},
        {"the script carries the file's", "FTP", false, false, "InFile", "", true, "Kept", none, "", 0, 0},
        {"the box's over the keyring's", "FTPS", false, false, "", "Shown", true, "Kept", none, "Shown", 0, 0},
        {"none kept: asked", "FTP", false, false, "", "", true, "", "Typed", "Typed", 1, 0},
        {"asked, cancelled", "FTP", false, false, "", "", true, "", none, none, 1, 0},
        {"asked, nothing typed", "FTP", false, false, "", "", true, "", "", none, 1, 0},
        {"no keyring: told, then asked", "FTP", false, false, "", "", false, "", "Typed", "Typed", 1, 1},
        {"a key's passphrase: always asked", "SFTP", true, false, "", "", true, "Kept", "Phrase", "Phrase", 1, 0},
        {"the agent, a kept password tried first", "SFTP", false, true, "", "", true, "Kept", none, "Kept", 0, 0},
        {"the agent alone", "SFTP", false, true, "", "", true, "", none, "", 0, 0},
        {"the agent, no keyring: nothing said", "SFTP", false, true, "", "", false, "", none, "", 0, 0},
        {"SFTP password from the keyring", "SFTP", false, false, "", "", true, "Kept", none, "Kept", 0, 0},
    };
    for (const Row& row : rows) {
        AgentSocket agent(row.agent);
        MemoryKeyring keyring;
        keyring.running = row.keyringRuns;
        RecordingUi ui;
        ui.textAnswers = {row.answer};
        SitePasswords passwords(keyring, ui);
        FtpSettings ftp;
        ftp.protocol = row.protocol;
        ftp.server = "host.example.net";
        ftp.userName = "jo";
        ftp.password = row.inFile;
        ftp.keyFile = row.encryptedKey ? dir / "locked.key" : "";
        if (*row.kept)
            keyring.items[MemoryKeyring::Text(KeyringKeyFor(ftp))] = row.kept;

        EXPECT_EQ(UploadSecret(ftp, passwords, ui, row.shown), row.expected) << row.name;
        EXPECT_EQ(ui.secretPrompts.size(), row.asked) << row.name;
        EXPECT_EQ(ui.messages.size(), row.told) << row.name;
        // An answer serves this upload only.
        EXPECT_EQ(keyring.items.size(), *row.kept ? 1u : 0u) << row.name;
    }
}

TEST(SitePasswords, NoKeyringIsSaidOnceHoweverOftenItIsMissed)
{
    MemoryKeyring keyring;
    keyring.running = false;
    RecordingUi ui;
    SitePasswords passwords(keyring, ui);
    FtpSettings ftp;
    ftp.server = "ftp.example.net";
    ftp.userName = "jo";
    EXPECT_EQ(passwords.passwordFor(ftp), "");
    EXPECT_EQ(passwords.store(ftp, "pass").code(), Status::Code::Unavailable);
    EXPECT_EQ(passwords.passwordFor(ftp), "");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("No keyring is running"), std::string::npos);
    EXPECT_NE(ui.messages[0].text.find("Store the password in the site file"), std::string::npos);
    // Asked without saying it: a lookup alone tells nothing.
    EXPECT_EQ(passwords.find(ftp).status().code(), Status::Code::Unavailable);
    EXPECT_EQ(ui.messages.size(), 1u);
}

TEST(OfferToMovePassword, TheSiteFileLosesItsPasswordOnlyOnceTheKeyringHoldsIt)
{
    struct Row
    {
        const char* name;
        const char* inFileSetting; // Ftp_Password_In_File before
        std::optional<bool> answer;
        bool keyringRuns;
        Status storeFailure;
        bool ok;
        bool asked;
        const char* after; // Ftp_Password|Ftp_Password_In_File
        bool kept;
    };
    const Row rows[] = {
        {"yes", "NULL", true, true, Status::OK(), true, true, "|", true},
        {"no", "0", false, true, Status::OK(), true, true, "Old-Pa55|1", false},
        {"no answer (input ended)", "0", std::nullopt, true, Status::OK(), true, true, "Old-Pa55|0", false},
        {"no keyring", "NULL", true, false, Status::OK(), true, false, "Old-Pa55|", false},
        {"the keyring refuses", "NULL", true, true, Status::IoError("locked"), false, true, "Old-Pa55|", false},
        {"kept in the file by choice", "1", true, true, Status::OK(), true, false, "Old-Pa55|1", false},
    };
    for (const Row& row : rows) {
        test::TempDir dir;
        const std::string site = dir / "Shop.qls";
        std::filesystem::copy_file(test::ProgramFolder() + "Blank Site.qls", site);
        ASSERT_TRUE(store::Database::open(site)
                        ->execute(std::string("UPDATE Options SET Ftp_Destination = 'ftp.example.net', "
                                              "Ftp_Username = 'jo', Ftp_Password = 'Old-Pa55', "
                                              "Ftp_Password_In_File = ") +
                                  row.inFileSetting)
                        .ok());
        MemoryKeyring keyring;
        keyring.running = row.keyringRuns;
        keyring.storeFailure = row.storeFailure;
        RecordingUi ui;
        SitePasswords passwords(keyring, ui);
        auto ftp = LoadFtpSettings(site);
        ASSERT_TRUE(ftp.ok()) << row.name;
        bool asked = false;
        const Status s = OfferToMovePassword(site, ftp.value(), passwords, [&](const std::string& question) {
            asked = true;
            EXPECT_NE(question.find("Shop.qls"), std::string::npos);
            return row.answer;
        });

        EXPECT_EQ(s.ok(), row.ok) << row.name << ": " << s.message();
        EXPECT_EQ(asked, row.asked) << row.name;
        auto db = store::Database::open(site);
        auto rs = db->query("SELECT coalesce(Ftp_Password, '') || '|' || coalesce(Ftp_Password_In_File, '') "
                            "FROM Options");
        ASSERT_TRUE(rs.ok() && !rs->eof()) << row.name;
        EXPECT_EQ(store::TextOf(rs->field(0)), row.after) << row.name;
        EXPECT_EQ(keyring.items.size(), row.kept ? 1u : 0u) << row.name;
        // What the caller goes on with matches the file.
        EXPECT_EQ(ftp->password.empty(), row.kept) << row.name;
        if (row.kept) {
            EXPECT_EQ(test::FilesHolding(site, "Old-Pa55"), std::vector<std::string>()) << row.name;
        }
    }
}

} // namespace
} // namespace qle::publish
