// A build the author can trust: all or nothing, never through links, one at a time, only pictures.
#include "app/Backups.h"
#include "app/BaseFolderLock.h"
#include "app/SiteSchema.h"
#include "generator/BuildRecord.h"
#include "generator/PictureFile.h"
#include "generator/SiteBuildFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qle::generator {
namespace {

using namespace test_support;
namespace fs = std::filesystem;

bool IsLink(const std::string& path)
{
    std::error_code ec;
    return fs::is_symlink(path, ec);
}

class BuildTrust : public SiteBuildTest
{
protected:
    std::string base() const { return m_dir / "base/"; }
    std::string web() const { return base() + "TempInternetFiles/"; }

    // A small site, built once: the last good site that later failures must leave in place.
    std::string builtSite()
    {
        const std::string site = newSite("good.qls");
        add(site, {"Cars", "Vans", "Van", "p", "b", picture("van.gif", "GIF89a VAN"), "s"});
        add(site, {"Cars", "Trucks", "Truck", "p", "b", {}, {}});
        EXPECT_TRUE(build(site, base()).ok());
        test::WriteFile(web() + "Index.htm", "front page");
        return site;
    }

    // The site as it must look after a build that did not complete.
    // A failed build cleans up what it wrote aside; a killed one leaves that to the next build.
    void expectPreviousSiteUntouched(const std::map<std::string, std::string>& before, const std::string& site,
                                     bool killed = false)
    {
        EXPECT_EQ(Tree(web()), before);
        if (!killed) {
            EXPECT_FALSE(fs::exists(m_dir / "base/.TempInternetFiles.new")) << "nothing left aside";
        }
        const Status publish = CheckBuiltSite(web(), site);
        EXPECT_NE(publish.message().find("The last build did not complete; build this site first"), std::string::npos)
            << publish.message();
    }
};

TEST(PictureFile, OnlyRegularFilesWhosContentIsAPictureAreCopied)
{
    using namespace std::string_literals;
    const struct
    {
        std::string head;
        bool picture;
    } cases[] = {
        {"GIF89a\x01\x00", true},
        {"GIF87a", true},
        {"\xFF\xD8\xFF\xE0", true},
        {"\x89PNG\r\n\x1A\n", true},
        {"BM\x36\x00", true},
        {"RIFF\x10\x00\x00\x00WEBPVP8 "s, true},
        {"\x00\x00\x01\x00\x01\x00"s, true},
        {"<svg xmlns='http://www.w3.org/2000/svg'/>", true},
        {"\xEF\xBB\xBF<?xml version='1.0'?>\n<!-- drawn -->\n<svg>", true},
        {"-----BEGIN OPENSSH PRIVATE KEY-----\n", false},
        {"root:x:0:0:root:/root:/bin/bash\n", false},
        {"<html><body>not an svg</body></html>", false},
        {"RIFF\x10\x00\x00\x00WAVEfmt "s, false},
        {"GIF8", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LooksLikePicture(c.head), c.picture) << c.head;

    test::TempDir dir;
    test::WriteFile(dir / "key.gif", "-----BEGIN OPENSSH PRIVATE KEY-----\n");
    ASSERT_EQ(::mkfifo((dir / "pipe.gif").c_str(), 0600), 0);
    fs::create_directory(dir / "folder.gif");
    const std::pair<std::string, std::string> refused[] = {
        {dir / "missing.gif", "it does not exist"},       {dir / "key.gif", "its content is not a picture"},
        {dir / "pipe.gif", "it is not a regular file"}, // opening must not wait for a writer
        {dir / "folder.gif", "it is not a regular file"}, {"/dev/zero", "it is not a regular file"},
    };
    for (const auto& [path, reason] : refused)
        EXPECT_EQ(PictureFile::open(path).status().message(), reason) << path;
}

TEST_F(BuildTrust, PicturesThatAreNotPicturesAreWarningsNamingTheirPagesAndAreNeverCopied)
{
    const std::string site = newSite("hostile.qls");
    const std::string key = picture("id_ed25519", "-----BEGIN OPENSSH PRIVATE KEY-----\nsecret\n");
    fs::create_directories(m_dir / "pics/folder.png");
    add(site, {"C", "S", "Key", "p", "b", key, {}});
    add(site, {"C", "S", "Folder", "p", "b", m_dir / "pics/folder.png", {}});
    add(site, {"C", "S", "Gone", "p", "b", m_dir / "pics/gone.jpg", {}});
    add(site, {"C", "S", "Fine", "p", "b", picture("fine.png", "GIF89a..."), {}});
    sql(site, "UPDATE Options SET Banner = '/etc/passwd'");

    auto editor = StoredSiteEditor::open(site, nullptr);
    ASSERT_TRUE(editor.ok());
    ASSERT_TRUE(UpdateSite(*editor, site, web()).ok()) << "missing or refused pictures do not fail the build";
    const auto tree = Tree(web());
    EXPECT_EQ(tree.count("images/fine.png"), 1u);
    for (const char* name : {"images/id_ed25519", "images/folder.png", "images/gone.jpg", "images/passwd"})
        EXPECT_EQ(tree.count(name), 0u) << name;

    const auto& warnings = editor->buildWarnings();
    ASSERT_EQ(warnings.size(), 4u);
    auto warningAbout = [&](const std::string& file) {
        for (const auto& w : warnings)
            if (w.find(file) != std::string::npos)
                return w;
        return std::string("no warning names ") + file;
    };
    EXPECT_EQ(warningAbout(key),
              "The picture " + key +
                  " cannot be copied: its content is not a picture; it is shown on \"Key\" "
                  "(articles/art-1.htm), \"C\" (categories/cat-c.htm), \"C - S\" (sections/sect-s.htm)");
    EXPECT_NE(warningAbout("gone.jpg").find("it does not exist"), std::string::npos);
    EXPECT_NE(warningAbout("folder.png").find("it is not a regular file"), std::string::npos);
    EXPECT_NE(warningAbout("/etc/passwd")
                  .find("(articles/art-1.htm), \"Folder\" (articles/art-2.htm), \"Gone\" (articles/art-3.htm) "
                        "and 3 other pages"),
              std::string::npos)
        << "the banner is on every page";

    RecordingEditor recorder;
    ASSERT_TRUE(UpdateSite(recorder, site, web()).ok());
    EXPECT_NE(std::find(recorder.calls.begin(), recorder.calls.end(), "progress Done (4 warnings)"),
              recorder.calls.end());
}

TEST_F(BuildTrust, LinksInTheWebFolderAreReplacedAndTheirTargetsNeverTouched)
{
    const std::string site = builtSite();
    test::WriteFile(m_dir / "victim.txt", "private");
    // A page and a picture the build writes, a page it does not, the record and the lock.
    for (const char* link : {"TempInternetFiles/articles/art-1.htm", "TempInternetFiles/images/van.gif",
                             "TempInternetFiles/articles/old.htm", "QuillonEngine_build.txt"}) {
        fs::remove(base() + link);
        fs::create_symlink(m_dir / "victim.txt", base() + link);
    }
    fs::remove(base() + app::kLockFileName);
    fs::create_symlink(m_dir / "victim.txt", base() + app::kLockFileName);
    EXPECT_FALSE(build(site, base()).ok()) << "a planted lock link is refused, not followed";
    EXPECT_EQ(test::ReadFile(m_dir / "victim.txt"), "private");
    fs::remove(base() + app::kLockFileName);

    ASSERT_TRUE(build(site, base()).ok());
    EXPECT_EQ(test::ReadFile(m_dir / "victim.txt"), "private");
    for (const char* file : {"articles/art-1.htm", "images/van.gif"}) {
        EXPECT_FALSE(IsLink(web() + file)) << file;
        EXPECT_TRUE(fs::is_regular_file(web() + file)) << file;
    }
    EXPECT_EQ(test::ReadFile(web() + "images/van.gif"), "GIF89a VAN");
    EXPECT_FALSE(fs::exists(fs::symlink_status(web() + "articles/old.htm"))) << "a left-over link is removed";
    EXPECT_FALSE(IsLink(BuildRecordPath(web())));
    EXPECT_TRUE(CheckBuiltSite(web(), site).ok());
}

TEST_F(BuildTrust, AFailedWriteLeavesThePreviousSiteInPlace)
{
    const std::string site = builtSite();
    const auto before = Tree(web());
    // Writes past a file size limit fail with EFBIG, as a full disk fails them with ENOSPC.
    add(site, {"Cars", "Vans", "Long", "p", std::string(200 * 1024, 'x'), {}, {}});
    const std::string bigPicture = picture("big.gif", "GIF89a" + std::string(200 * 1024, 'x'));
    const std::string smallSite = newSite("pictures.qls");
    add(smallSite, {"A", "B", "t", "p", "b", bigPicture, {}});

    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 100 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    RecordingEditor recorder;
    const Status page = build(site, base(), &recorder);
    const Status copy = build(smallSite, base());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedHandler);

    EXPECT_NE(page.message().find("art-3.htm"), std::string::npos) << page.message();
    EXPECT_EQ(recorder.calls.back(), "progress " + std::string(kUpdateFailedText));
    EXPECT_NE(copy.message().find("big.gif"), std::string::npos) << "a failed picture copy fails the build";
    expectPreviousSiteUntouched(before, site);

    ASSERT_TRUE(build(site, base()).ok()) << "the next build cleans up and completes";
    EXPECT_TRUE(CheckBuiltSite(web(), site).ok());
}

TEST_F(BuildTrust, AFullDiskLeavesThePreviousSiteInPlace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    fs::create_directories(base());
    if (::mount("tmpfs", base().c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    const std::string site = builtSite();
    const auto before = Tree(web());
    add(site, {"Cars", "Vans", "Huge", "p", std::string(512 * 1024, 'x'), {}, {}});
    const Status status = build(site, base());
    EXPECT_NE(status.message().find("No space left on device"), std::string::npos) << status.message();
    expectPreviousSiteUntouched(before, site);
    ::umount2(base().c_str(), MNT_DETACH);
}

TEST_F(BuildTrust, AKilledBuildLeavesACompleteSiteAndPublishingRefusesIt)
{
    const std::string site = builtSite();
    const auto before = Tree(web());
    add(site, {"Cars", "Vans", "Long", "p", std::string(200 * 1024, 'x'), {}, {}});
    auto buildIt = [&] { (void)CreateWebSite(site, web()); };

    // Killed while writing a page (the file size limit's signal), and just before the swap.
    const std::function<void()> whileWriting = [] {
        rlimit limited {100 * 1024, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &limited);
    };
    const std::function<void()> beforeSwap = [] {
        SetBuildStepHookForTesting([](const char* step) {
            if (std::string(step) == "written")
                ::raise(SIGKILL);
        });
    };
    for (const auto& moment : {whileWriting, beforeSwap}) {
        ASSERT_TRUE(BuildKilled(buildIt, moment));
        expectPreviousSiteUntouched(before, site, true);
    }

    // Killed once the new site is in place but before the build was recorded as complete.
    ASSERT_TRUE(BuildKilled(buildIt, [] {
        SetBuildStepHookForTesting([](const char* step) {
            if (std::string(step) == "swapped")
                ::raise(SIGKILL);
        });
    }));
    EXPECT_EQ(Tree(web()).count("articles/art-3.htm"), 1u) << "the new site, whole";
    EXPECT_FALSE(CheckBuiltSite(web(), site).ok());

    ASSERT_TRUE(build(site, base()).ok()) << "the lock died with the killed build";
    EXPECT_TRUE(CheckBuiltSite(web(), site).ok());
    EXPECT_FALSE(fs::exists(m_dir / "base/.TempInternetFiles.new"));
}

TEST_F(BuildTrust, OneBuildAtATimePerBaseFolderAndNoBuildUnderAnUpload)
{
    const std::string site = builtSite();
    const auto before = Tree(web());
    {
        auto other = app::BaseFolderLock::acquire(base(), app::BaseFolderLock::Mode::Build, "Other Site.qls");
        ASSERT_TRUE(other.ok());
        const Status refused = build(site, base());
        EXPECT_EQ(refused.code(), Status::Code::Cancelled);
        EXPECT_NE(refused.message().find("The site Other Site.qls is being built"), std::string::npos)
            << refused.message();
        EXPECT_FALSE(app::BaseFolderLock::acquire(base(), app::BaseFolderLock::Mode::Upload).ok());
    }
    {
        auto upload = app::BaseFolderLock::acquire(base(), app::BaseFolderLock::Mode::Upload);
        auto second = app::BaseFolderLock::acquire(base(), app::BaseFolderLock::Mode::Upload);
        ASSERT_TRUE(upload.ok() && second.ok()) << "uploads share the lock";
        const Status refused = build(site, base());
        EXPECT_NE(refused.message().find("An upload from " + base() + " is running"), std::string::npos)
            << refused.message();
    }
    EXPECT_EQ(Tree(web()), before);
    EXPECT_TRUE(build(site, base()).ok());
}

TEST_F(BuildTrust, FilesOfTheAuthorsStayAndAnEarlierBuildsSitemapAndFeedGo)
{
    const std::string site = builtSite();
    fs::create_directories(web() + "notes");
    test::WriteFile(web() + "notes/mine.txt", "kept");
    sql(site, "UPDATE Options SET Page_Style = 'Modern', Your_Homepage = 'https://example.org/'");
    ASSERT_TRUE(build(site, base()).ok());
    EXPECT_TRUE(test::PathExists(web() + "sitemap.xml"));
    EXPECT_TRUE(test::PathExists(web() + "feed.xml"));

    // A Modern build writes its own forwarding page over the one there.
    const std::string forwarding = test::ReadFile(web() + "Index.htm");
    EXPECT_NE(forwarding.find("http-equiv=\"refresh\" content=\"0; url=articles/art-1.htm\""), std::string::npos);

    sql(site, "UPDATE Options SET Page_Style = 'Classic'");
    ASSERT_TRUE(build(site, base()).ok());
    EXPECT_FALSE(test::PathExists(web() + "sitemap.xml"));
    EXPECT_FALSE(test::PathExists(web() + "feed.xml"));
    EXPECT_EQ(test::ReadFile(web() + "Index.htm"), forwarding) << "kept until the publisher writes the Classic one";
    EXPECT_EQ(test::ReadFile(web() + "notes/mine.txt"), "kept");
}

TEST_F(BuildTrust, TheRecordNamesTheSiteInTheWebFolder)
{
    const std::string a = builtSite();
    const std::string b = newSite("Other.qls");
    EXPECT_TRUE(CheckBuiltSite(web(), a).ok());
    fs::create_symlink(a, m_dir / "alias.qls");
    EXPECT_TRUE(CheckBuiltSite(web(), m_dir / "alias.qls").ok()) << "the same file by another name";
    EXPECT_EQ(CheckBuiltSite(web(), b).message(),
              "The web folder holds the site good.qls; build this site first (View Updated Web Site Now!), then "
              "publish.");
    EXPECT_NE(CheckBuiltSite(m_dir / "elsewhere/TempInternetFiles/", a).message().find("has not been built yet"),
              std::string::npos);

    // A site path that would break the record's lines.
    const std::string odd = newSite("odd\nname %0A.qls");
    ASSERT_TRUE(build(odd, base()).ok());
    EXPECT_TRUE(CheckBuiltSite(web(), odd).ok());
    EXPECT_FALSE(CheckBuiltSite(web(), a).ok());
}

TEST_F(BuildTrust, ABuildIsCurrentOnlyWhileTheSiteIsAsItWasBuilt)
{
    const std::string site = builtSite();
    const std::string backup = app::TakeSnapshot(site, base(), std::time(nullptr)).value();
    struct Row
    {
        const char* change;
        std::function<void()> make;
        const char* refusal; // empty: the build stays current
    };
    const Row rows[] = {
        {"a page added",
         [&] {
             add(site, {"Cars", "Vans", "New van", "p", "b", {}, {}});
         },
         "has changed since it was built"},
        {"a page edited", [&] { sql(site, "UPDATE Articles SET Body = 'edited' WHERE ArtID = 1"); },
         "has changed since it was built"},
        {"a change rolled back",
         [&] {
             auto db = store::Database::open(site);
             store::Database::Transaction changing(*db);
             ASSERT_TRUE(changing.begin().ok());
             ASSERT_TRUE(db->execute("UPDATE Articles SET Body = 'rolled back' WHERE ArtID = 1").ok());
         },
         ""},
        {"a page edited, then the log's last rows removed",
         [&] {
             sql(site, "UPDATE Articles SET Body = 'edited once more' WHERE ArtID = 1");
             sql(site, "DELETE FROM Article_Changes WHERE Seq = (SELECT max(Seq) FROM Article_Changes)");
         },
         "has changed since it was built"},
        {"a page edited, then the change log emptied",
         [&] {
             sql(site, "UPDATE Articles SET Body = 'edited again' WHERE ArtID = 1");
             sql(site, "DELETE FROM Article_Changes");
         },
         "has changed since it was built"},
        {"the change log's triggers dropped and an edit made",
         [&] {
             sql(site, "DROP TRIGGER Article_Changes_Update");
             sql(site, "UPDATE Articles SET Body = 'unlogged' WHERE ArtID = 1");
         },
         "has changed since it was built"},
        {"an edit while the triggers were dropped, and they made again",
         [&] {
             sql(site, "DROP TRIGGER IF EXISTS Article_Changes_Update");
             sql(site, "UPDATE Articles SET Body = 'unlogged again' WHERE ArtID = 1");
             ASSERT_TRUE(app::UpgradeSiteFile(site, app::TemplateSitePath(test::ProgramFolder())).ok());
         },
         "has changed since it was built"},
        {"the style", [&] { sql(site, "UPDATE Options SET Page_Style = 'Modern'"); }, "has changed since it was built"},
        {"a backup of another style restored",
         [&] { ASSERT_TRUE(app::RestoreBackup(site, backup, base(), std::time(nullptr) + 5).ok()); },
         "has changed since it was built"},
        {"a navigation list of an older version", [&] { sql(site, "DROP VIEW firstpage"); },
         "has changed since it was built"},
        {"another version of the program",
         [&] {
             auto record = ReadBuildRecord(web()).value();
             record.source.replace(0, record.source.find(' '), "program=0.9.0");
             ASSERT_TRUE(WriteBuildRecord(web(), record).ok());
         },
         "built by another version of the program"},
        // What no page is made from: the homepage stored by a build that fell back to the first
        // page (the forwarding page is written when publishing), and the publishing settings.
        {"the homepage", [&] { sql(site, "UPDATE Options SET homepage = 99, homepage_title = 'x'"); }, ""},
        {"the publishing settings",
         [&] { sql(site, "UPDATE Options SET Ftp_Password = 'new', Ftp_Trusted_Key = 'SHA256:x', Provider = 'p'"); },
         ""},
    };
    for (const Row& row : rows) {
        row.make();
        const Status check = CheckBuiltSite(web(), site);
        if (*row.refusal == '\0') {
            EXPECT_TRUE(check.ok()) << row.change << ": " << check.message();
            continue;
        }
        EXPECT_NE(check.message().find(row.refusal), std::string::npos) << row.change << ": " << check.message();
        EXPECT_NE(check.message().find("build this site first"), std::string::npos) << check.message();
        if (std::string(row.change) == "a navigation list of an older version") {
            ASSERT_TRUE(app::UpgradeSiteFile(site, app::TemplateSitePath(test::ProgramFolder())).ok());
        }
        ASSERT_TRUE(build(site, base()).ok()) << row.change;
        EXPECT_TRUE(CheckBuiltSite(web(), site).ok()) << row.change;
    }
}

TEST_F(BuildTrust, PublishingBuildsFirstOnlyWhatChangedAndAFailedBuildSaysSo)
{
    const std::string site = builtSite();
    RecordingEditor recorder;
    ASSERT_TRUE(BuildIfChanged(recorder, site, web()).ok());
    EXPECT_TRUE(recorder.calls.empty()) << "an unchanged site is not built again";

    add(site, {"Cars", "Vans", "New van", "p", "b", {}, {}});
    ASSERT_TRUE(BuildIfChanged(recorder, site, web()).ok());
    ASSERT_FALSE(recorder.calls.empty()) << "a changed site was not built";
    EXPECT_EQ(recorder.calls.front(), "progress Updating site, please wait ...");
    EXPECT_TRUE(test::PathExists(web() + "articles/art-3.htm"));
    EXPECT_TRUE(CheckBuiltSite(web(), site).ok());

    // The site as stored is built, not the editor's pending edits, when asked so.
    recorder.calls.clear();
    add(site, {"Cars", "Vans", "Another van", "p", "b", {}, {}});
    ASSERT_TRUE(BuildIfChanged(recorder, site, web(), false).ok());
    EXPECT_EQ(std::count(recorder.calls.begin(), recorder.calls.end(), "commit pages"), 0);

    add(site, {"Cars", "Vans", "Third van", "p", "b", {}, {}});
    auto other = app::BaseFolderLock::acquire(base(), app::BaseFolderLock::Mode::Build, "Other.qls");
    ASSERT_TRUE(other.ok());
    const Status failed = BuildIfChanged(recorder, site, web());
    EXPECT_EQ(failed.message().rfind("The site could not be built: The site Other.qls is being built", 0), 0u)
        << failed.message();
    EXPECT_FALSE(CheckBuiltSite(web(), site).ok()) << "the build stays stale";
}

TEST_F(BuildTrust, ARefusedBuildMakesNoFolderAndPutsNoParkedSiteBack)
{
    const std::string site = builtSite();
    // Another build is between its two renames (on a file system without an exchange of folders):
    // the web folder is parked, the new one not yet in its place.
    auto other = app::BaseFolderLock::acquire(base(), app::BaseFolderLock::Mode::Build, "Other.qls");
    ASSERT_TRUE(other.ok());
    const std::string parked = base() + ".TempInternetFiles.new.old";
    fs::rename(base() + "TempInternetFiles", parked);
    EXPECT_EQ(build(site, base()).code(), Status::Code::Cancelled);
    EXPECT_FALSE(fs::exists(base() + "TempInternetFiles"));
    EXPECT_TRUE(fs::exists(parked + "/articles/art-1.htm"));
}

TEST_F(BuildTrust, FilesWhoseNamesDifferOnlyInLetterCaseAreWarnedOf)
{
    const std::string site = newSite("case.qls");
    // Pictures copied as they are (GIF content, whatever the names say).
    add(site, {"C", "S", "One", "p", "b", picture("a/Photo.JPG", "GIF89a one"), {}});
    add(site, {"C", "S", "Two", "p", "b", picture("b/photo.jpg", "GIF89a two"), {}});
    add(site, {"C", "S", "Three", "p", "b", picture("c/PHOTO.jpg", "GIF89a three"), {}});
    RecordingEditor recorder;
    ASSERT_TRUE(build(site, base(), &recorder).ok());
    EXPECT_EQ(recorder.warnings,
              std::vector<std::string>({"The files images/PHOTO.jpg, images/Photo.JPG and images/photo.jpg differ only "
                                        "in letter case: a server that ignores case keeps only one of them."}));
}

} // namespace
} // namespace qle::generator
