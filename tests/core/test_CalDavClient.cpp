#include "sync/CalDavClient.h"

#include "sync/DavUrl.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <expat.h>

#include "TestSupport.h"

using namespace kestrivel;

namespace {

// One answer of the fake server: to "METHOD /path" (any host) whose body holds `bodyHas`, an HTTP
// status (0: no answer at all) and a recorded body (tests/data/dav/<file>, inline when it starts
// with '<'); a redirect's Location in `etag` when the status is 3xx.
struct Answer {
    std::string request;
    std::string bodyHas;
    int status;
    std::string file;
    std::string etag = "";
};

std::string Header(const THttpRequest& r, const std::string& name) {
    for (const auto& [key, value] : r.Headers) {
        if (key == name) {
            return value;
        }
    }
    return "-";
}

std::string PathOf(const std::string& url) {
    const size_t at = url.find('/', url.find("://") + 3);
    return at == std::string::npos ? "/" : url.substr(at);
}

// Answers from its table and writes each request down as "METHOD depth /path; ".
class TRecordedServer : public IDavTransport {
public:
    explicit TRecordedServer(std::vector<Answer> answers) : m_answers(std::move(answers)) {}

    THttpResult Send(const THttpRequest& r) override {
        Sent.push_back(r);
        Lines += r.Method + " " + Header(r, "Depth") + " " + PathOf(r.Url) + "; ";
        EXPECT_EQ(Header(r, "Authorization"),
                  "Basic YWxpY2VAZXhhbXBsZS5vcmc6c2VjcmV0"); // alice@example.org:secret
        EXPECT_FALSE(r.FollowRedirects) << "the transport would take the password along";
        if (r.Method != "PUT" && !r.Body.empty()) {
            XML_Parser p = XML_ParserCreateNS(nullptr, ' ');
            EXPECT_EQ(XML_Parse(p, r.Body.data(), static_cast<int>(r.Body.size()), XML_TRUE), XML_STATUS_OK);
            XML_ParserFree(p);
            EXPECT_EQ(Header(r, "Content-Type"), "application/xml; charset=utf-8");
        }
        for (const Answer& a : m_answers) {
            if (a.request == r.Method + " " + PathOf(r.Url) && r.Body.find(a.bodyHas) != std::string::npos) {
                const bool file = !a.file.empty() && a.file[0] != '<';
                THttpResult result{a.status != 0,
                                   file ? ReadBytes(FixturePath("dav/" + a.file)) : a.file,
                                   a.status,
                                   a.etag,
                                   a.status != 0 ? "" : "connection refused",
                                   "",
                                   false};
                if (a.status / 100 == 3) {
                    std::swap(result.ETag, result.Location);
                }
                return result;
            }
        }
        return THttpResult{true, "", 404, "", "", "", false};
    }

    std::vector<THttpRequest> Sent;
    std::string Lines;

private:
    std::vector<Answer> m_answers;
};

const std::string kA = "/alice%40example.org/";
const std::string kCal = "http://127.0.0.1:5232" + kA + "memos/";
const std::string kNc = "/remote.php/dav/calendars/alice/";
const std::vector<Answer> kRadicale = {
    {"PROPFIND /", "", 207, "radicale-propfind-root.xml"},
    {"PROPFIND " + kA, "home-set", 207, "radicale-propfind-principal.xml"},
    {"PROPFIND " + kA, "resourcetype", 207, "radicale-propfind-home.xml"},
    {"PROPFIND " + kA + "memos", "", 207, "radicale-propfind-calendar.xml"}};
const std::vector<Answer> kNextcloud = {
    {"PROPFIND /.well-known/caldav", "", 207, "nextcloud-wellknown.xml"},
    {"PROPFIND /remote.php/dav/principals/users/alice/", "", 207, "nextcloud-principal.xml"},
    {"PROPFIND " + kNc, "", 207, "nextcloud-propfind-home.xml"}};
const std::vector<Answer> kTasksOnly = {
    kRadicale[0], kRadicale[1], {"PROPFIND " + kA, "resourcetype", 207, "radicale-propfind-root.xml"}};

struct DiscoverCase {
    const char* name;
    std::string address;
    const std::vector<Answer>& answers;
    TDavError error;
    std::string collection;
    std::string lines; // the requests sent, when the case is about them
};

const std::vector<Answer> kNothing;
const std::vector<Answer> kDown = {{"PROPFIND " + kA + "memos/", "", 0, ""}};
const std::vector<Answer> kDenied = {{"PROPFIND " + kA + "memos/", "", 401, ""}};
const std::vector<Answer> kForbidden = {{"PROPFIND " + kA + "memos/", "", 403, ""}};
const std::vector<Answer> kHtml = {{"PROPFIND " + kA + "memos/", "", 200, "<html>oops</html>"}};
// A multistatus naming `props` of the resource at `href`.
std::string Naming(const std::string& href, const std::string& props) {
    return "<multistatus xmlns='DAV:' xmlns:c='urn:ietf:params:xml:ns:caldav'><response><href>" + href +
           "</href><propstat><prop>" + props + "</prop></propstat></response></multistatus>";
}
const std::string kIsCalendar = "<resourcetype><collection/><c:calendar/></resourcetype>";
const std::vector<Answer> kMovedHere = {{"PROPFIND /old/", "", 301, "", kA + "memos"}, kRadicale[3]};
const std::vector<Answer> kMovedAway = {{"PROPFIND /old/", "", 308, "", "http://127.0.0.2:5232/old/"}};
const std::vector<Answer> kHomeAway = {kRadicale[0],
                                       {"PROPFIND " + kA, "home-set", 207,
                                        Naming(kA, "<c:calendar-home-set><href>https://127.0.0.1:5232"
                                                   "/h/</href></c:calendar-home-set>")}};
const std::vector<Answer> kSelfForged = {
    {"PROPFIND " + kA + "memos/", "", 207, Naming(kA + "memos/\nkestrivel: synced", kIsCalendar)}};

const std::vector<DiscoverCase> kDiscover = {
    {"the address is the calendar", "http://127.0.0.1:5232" + kA + "memos", kRadicale, TDavError::None, kCal,
     "PROPFIND 0 " + kA + "memos; "},
    {"server root: principal, home, its calendar of events", "http://127.0.0.1:5232/", kRadicale,
     TDavError::None, kCal, "PROPFIND 0 /; PROPFIND 0 " + kA + "; PROPFIND 1 " + kA + "; "},
    {"no principal at the address: well-known", "https://c.example/", kNextcloud, TDavError::None,
     "https://c.example" + kNc + "personal/",
     "PROPFIND 0 /; PROPFIND 0 /.well-known/caldav; PROPFIND 0 /remote.php/dav/principals/users/alice/; "
     "PROPFIND 1 " +
         kNc + "; "},
    {"the address names a calendar", "https://c.example" + kNc + "Kestrivel", kNextcloud, TDavError::None,
     "https://c.example" + kNc + "work%20stuff/", ""},
    {"the address lies in a calendar", "https://c.example" + kNc + "work stuff/x.ics", kNextcloud,
     TDavError::None, "https://c.example" + kNc + "work%20stuff/", ""},
    {"no calendar holds events", "http://127.0.0.1:5232/", kTasksOnly, TDavError::NotCalendar, "", ""},
    {"nothing anywhere", "http://h/x/", kNothing, TDavError::NotFound, "",
     "PROPFIND 0 /x/; PROPFIND 0 /.well-known/caldav; "},
    {"wrong password", kCal, kDenied, TDavError::Unauthorized, "", "PROPFIND 0 " + kA + "memos/; "},
    {"another user's calendar", kCal, kForbidden, TDavError::Forbidden, "", "PROPFIND 0 " + kA + "memos/; "},
    {"server down", kCal, kDown, TDavError::Network, "", "PROPFIND 0 " + kA + "memos/; "},
    {"a web page", kCal, kHtml, TDavError::BadAnswer, "", ""},
    {"moved within the server", "http://127.0.0.1:5232/old/", kMovedHere, TDavError::None, kCal,
     "PROPFIND 0 /old/; PROPFIND 0 " + kA + "memos; "},
    {"moved to another host", "http://127.0.0.1:5232/old/", kMovedAway, TDavError::Redirected, "",
     "PROPFIND 0 /old/; "},
    {"a home on https", "http://127.0.0.1:5232/", kHomeAway, TDavError::Redirected, "",
     "PROPFIND 0 /; PROPFIND 0 " + kA + "; "},
    {"the calendar's name forges a line", kCal, kSelfForged, TDavError::BadAnswer, "", ""},
};

TEST(CalDavClient, DiscoverTable) {
    for (const DiscoverCase& c : kDiscover) {
        SCOPED_TRACE(c.name);
        TRecordedServer server(c.answers);
        std::string collection = "stale";
        const TDavStatus status =
            TCalDavClient(server, c.address, "alice@example.org", "secret").Discover(c.address, collection);
        EXPECT_EQ(status.Error, c.error) << status.Detail;
        EXPECT_EQ(collection, c.collection);
        EXPECT_TRUE(c.lines.empty() || server.Lines == c.lines) << server.Lines;
        EXPECT_EQ(status.Location.empty(), c.error != TDavError::Redirected) << status.Location;
    }
}

// Finding the collection reads its sync token too, for a first sync to keep before its query.
TEST(CalDavClient, DiscoverReadsTheCollectionsSyncToken) {
    const std::string token = "http://radicale.org/ns/sync/7f";
    TRecordedServer server({{"PROPFIND " + kA + "memos/", "<d:sync-token/>", 207,
                             Naming(kA + "memos/", kIsCalendar + "<sync-token>" + token + "</sync-token>")}});
    TCalDavClient client(server, kCal, "alice@example.org", "secret");
    std::string collection;
    ASSERT_TRUE(client.Discover(kCal, collection).ok());
    EXPECT_EQ(client.DiscoveredToken(), token);
}

// A multistatus of the responses `responses`, each an href and its props.
std::string Listing(const std::vector<std::pair<std::string, std::string>>& responses) {
    std::string xml = "<multistatus xmlns='DAV:' xmlns:c='urn:ietf:params:xml:ns:caldav'>";
    for (const auto& [href, props] : responses) {
        xml +=
            "<response><href>" + href + "</href><propstat><prop>" + props + "</prop></propstat></response>";
    }
    return xml + "</multistatus>";
}
std::string Components(const std::string& names) {
    return kIsCalendar + "<c:supported-calendar-component-set><c:comp name='" + names +
           "'/></c:supported-calendar-component-set>";
}
const std::string kReadOnly =
    "<current-user-privilege-set><privilege><read/></privilege></current-user-privilege-set>";
// Two homes: events, tasks only and a calendar on another origin in one; an unnamed read-only
// calendar in the other.
const std::vector<Answer> kTwoHomes = {
    kRadicale[0],
    {"PROPFIND " + kA, "home-set", 207,
     Naming(kA, "<c:calendar-home-set><href>/h1/</href><href>/h2/</href></c:calendar-home-set>")},
    {"PROPFIND /h1/", "", 207,
     Listing({{"/h1/", "<resourcetype><collection/></resourcetype>"},
              {"/h1/memos/", Components("VEVENT") + "<displayname>Memos</displayname>"},
              {"/h1/tasks/", Components("VTODO") + "<displayname>Tasks</displayname>"},
              {"http://127.0.0.2:5232/h1/x/", Components("VEVENT") + "<displayname>Away</displayname>"}})},
    {"PROPFIND /h2/", "", 207, Listing({{"/h2/family%20cal", kIsCalendar + kReadOnly}})},
    {"PROPFIND " + kA + "memos/", "", 207, "radicale-propfind-calendar.xml"}};
const std::vector<Answer> kAloneCalendar = {
    {"PROPFIND /cal/", "", 207, Naming("/cal/", kIsCalendar + "<displayname>Work\nday</displayname>")}};

struct ListCase {
    const char* name;
    std::string address;
    const std::vector<Answer>& answers;
    TDavError error;
    std::string calendars; // "URL|name|rw or ro; " per calendar
};

const ListCase kListCases[] = {
    {"two homes: tasks and another origin left out, an unnamed calendar by its segment",
     "http://127.0.0.1:5232/", kTwoHomes, TDavError::None,
     "http://127.0.0.1:5232/h1/memos/|Memos|rw; http://127.0.0.1:5232/h2/family%20cal/|family cal|ro; "},
    {"the memo calendar's address leads to all of the account's", kCal, kTwoHomes, TDavError::None,
     "http://127.0.0.1:5232/h1/memos/|Memos|rw; http://127.0.0.1:5232/h2/family%20cal/|family cal|ro; "},
    {"well-known principal, every component taken", "https://c.example/", kNextcloud, TDavError::None,
     "https://c.example" + kNc + "personal/|Personal|rw; https://c.example" + kNc +
         "work%20stuff/|Kestrivel|rw; "},
    {"a calendar naming no principal lists itself, its name on one line", "http://127.0.0.1:5232/cal/",
     kAloneCalendar, TDavError::None, "http://127.0.0.1:5232/cal/|Work?day|rw; "},
    {"tasks only", "http://127.0.0.1:5232/", kTasksOnly, TDavError::NotCalendar, ""},
    {"a home on another origin", "http://127.0.0.1:5232/", kHomeAway, TDavError::Redirected, ""},
    {"wrong password", kCal, kDenied, TDavError::Unauthorized, ""},
    {"server down", kCal, kDown, TDavError::Network, ""},
};

TEST(CalDavClient, ListCalendarsTable) {
    for (const ListCase& c : kListCases) {
        SCOPED_TRACE(c.name);
        TRecordedServer server(c.answers);
        std::vector<TDavCalendar> calendars{{"stale", "", false}};
        const TDavStatus status = TCalDavClient(server, c.address, "alice@example.org", "secret")
                                      .ListCalendars(c.address, calendars);
        EXPECT_EQ(status.Error, c.error) << status.Detail;
        std::string listed;
        for (const TDavCalendar& calendar : calendars) {
            listed += calendar.Url + "|" + calendar.Name + (calendar.ReadOnly ? "|ro; " : "|rw; ");
        }
        EXPECT_EQ(listed, c.calendars);
        for (const THttpRequest& sent : server.Sent) {
            EXPECT_TRUE(SameOrigin(sent.Url, c.address)) << sent.Url;
        }
    }
}

// "full|token", then "~name etag" per change and "-~name" per removal, "~" the collection's URL.
std::string Describe(const std::string& collection, const TDavChanges& c) {
    auto shortened = [&collection](std::string href) {
        return href.compare(0, collection.size(), collection) == 0 ? "~" + href.substr(collection.size())
                                                                   : href;
    };
    std::string s = std::string(c.Full ? "full|" : "delta|") + c.Token;
    for (const TDavEvent& e : c.Changed) {
        s += " " + shortened(e.Href) + " " + e.ETag;
    }
    for (const std::string& href : c.Removed) {
        s += " -" + shortened(href);
    }
    return s;
}

// The ETags Radicale gave: m1, m2 before and after its change, m3, m4.
const std::string kE1 = "\"b4d12c9fe24a2582545dcbabfdcd90330489f1649e42e2dedee4ef085a6266ec\"";
const std::string kE2 = "\"fb07b9935b3af8ad5cc7203b92507d0c422fff70883848ac2b3dbe6469e47989\"";
const std::string kE2b = "\"958a660881516c7b358f6e0157ca0c9d8435bcf0308568a130cf472ce49c982b\"";
const std::string kE3 = "\"9fd7a2dd8514b79ef83a85e4b941ee36beabba47f4e244c571e6eae1c3823c3b\"";
const std::string kE4 = "\"ee242d5fa3aeceadbd31f0cb2780f176987116a8af9c79ad5a3b70e3a2f10696\"";
const std::string kToken =
    "http://radicale.org/ns/sync/78295b5c6a144d16825da0dfb5cb0b6c4e68e6a9dd3641380eda2194b679b796";
const std::string kAll = "full|" + kToken + " ~m2%40kestrivel.ics " + kE2 + " ~m3%40kestrivel.ics " + kE3 +
                         " ~m1%40kestrivel.ics " + kE1;
const std::string kListed =
    "full| ~m2%40kestrivel.ics " + kE2b + " ~m4%40kestrivel.ics " + kE4 + " ~m1%40kestrivel.ics " + kE1;
const Answer kSyncAll = {"REPORT " + kA + "memos/", "<d:sync-token/>", 207, "radicale-sync-initial.xml"};
const Answer kQuery = {"REPORT " + kA + "memos/", "calendar-query", 207, "radicale-query.xml"};
const std::string kSync = "REPORT 0 " + kA + "memos/; ";
const std::string kSyncQuery = kSync + "REPORT 1 " + kA + "memos/; ";
// A sync-collection answer listing one event at `href`, as a hostile server might.
Answer Listed(const std::string& href) {
    return {"REPORT " + kA + "memos/", "", 207,
            "<multistatus xmlns='DAV:'><response><href>" + href + "</href><propstat><prop><getetag>\"e\"" +
                "</getetag></prop></propstat></response><sync-token>t2</sync-token></multistatus>"};
}

struct ChangesCase {
    const char* name;
    std::string token;
    std::vector<Answer> answers;
    TDavError error;
    std::string changes;
    std::string lines;
};

const std::vector<ChangesCase> kChanges = {
    {"first sync", "", {kSyncAll}, TDavError::None, kAll, kSync},
    {"since a token",
     kToken,
     {{"REPORT " + kA + "memos/", kToken, 207, "radicale-sync-changes.xml"}},
     TDavError::None,
     "delta|http://radicale.org/ns/sync/ee65fecd0098106253b1566731aa23d76c631b76e458fcbf8dd06f9255c56e5a "
     "~m2%40kestrivel.ics " +
         kE2b + " ~m4%40kestrivel.ics " + kE4 + " -~m3%40kestrivel.ics",
     kSync},
    {"forgotten token (recorded 403)",
     "sync/0",
     {{"REPORT " + kA + "memos/", "sync/0", 403, "radicale-sync-badtoken.xml"}, kSyncAll},
     TDavError::None,
     kAll,
     kSync + kSync},
    {"forgotten token (409)",
     "t1",
     {{"REPORT " + kA + "memos/", "t1", 409, ""}, kSyncAll},
     TDavError::None,
     kAll,
     kSync + kSync},
    {"no sync-collection (501)",
     "",
     {{"REPORT " + kA + "memos/", "sync-collection", 501, ""}, kQuery},
     TDavError::None,
     kListed,
     kSyncQuery},
    {"no sync-collection (403, other precondition)",
     "",
     {{"REPORT " + kA + "memos/", "sync-collection", 403, "<error xmlns='DAV:'><supported-report/></error>"},
      kQuery},
     TDavError::None,
     kListed,
     kSyncQuery},
    {"sync answer without a token",
     "",
     {{"REPORT " + kA + "memos/", "sync-collection", 207, "nosync-report.xml"}, kQuery},
     TDavError::None,
     kListed,
     kSyncQuery},
    {"wrong password",
     "",
     {{"REPORT " + kA + "memos/", "", 401, ""}},
     TDavError::Unauthorized,
     "full|",
     kSync},
    {"server error", "t", {{"REPORT " + kA + "memos/", "", 500, ""}}, TDavError::Server, "delta|", kSync},
    {"query refused too",
     "",
     {{"REPORT " + kA + "memos/", "", 405, ""}},
     TDavError::Server,
     "full|",
     kSyncQuery},
    {"cut short",
     "",
     {{"REPORT " + kA + "memos/", "", 207, "<multistatus xmlns='DAV:'>"}},
     TDavError::BadAnswer,
     "full|",
     kSync},
    {"an event up the tree, escaped", "", {Listed("%2e%2E/x.ics")}, TDavError::BadAnswer, "full|", kSync},
    {"an event that forges a line", "", {Listed("x\nkestrivel: ok")}, TDavError::BadAnswer, "full|", kSync},
};

TEST(CalDavClient, ChangesTable) {
    for (const ChangesCase& c : kChanges) {
        SCOPED_TRACE(c.name);
        TRecordedServer server(c.answers);
        TDavChanges changes;
        const TDavStatus status =
            TCalDavClient(server, kCal, "alice@example.org", "secret").Changes(kCal, c.token, changes);
        EXPECT_EQ(status.Error, c.error) << status.Detail;
        EXPECT_EQ(Describe(kCal, changes), c.changes);
        EXPECT_EQ(server.Lines, c.lines);
    }
}

TEST(CalDavClient, ChangesInOtherServersShapes) {
    const std::string cyrus = "http://webdav.example.com/home/cyrusdaboo/";
    const std::string nc = "https://c.example" + kNc + "personal/";
    const std::vector<ChangesCase> cases = {
        {"RFC 6578: truncated answer continues from its token",
         "",
         {{"REPORT /home/cyrusdaboo/", "<d:sync-token/>", 207, "rfc6578-sync-truncated.xml"},
          {"REPORT /home/cyrusdaboo/", "sync/1233", 207, "rfc6578-sync-changes.xml"}},
         TDavError::None,
         "full|http://example.com/ns/sync/1238 ~file.xml \"00004-abcd1\" ~vcard.vcf \"00002-abcd2\"",
         ""},
        {"Nextcloud-like prefixes, paths for hrefs",
         "sync/41",
         {{"REPORT " + kNc + "personal/", "sync/41", 207, "nextcloud-sync-changes.xml"}},
         TDavError::None,
         "delta|http://sabre.io/ns/sync/42 ~A1B2.ics \"9c5e6b2a\" -~C3D4.ics",
         ""},
    };
    for (const ChangesCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string collection = c.token.empty() ? cyrus : nc;
        TRecordedServer server(c.answers);
        TDavChanges changes;
        EXPECT_TRUE(TCalDavClient(server, collection, "alice@example.org", "secret")
                        .Changes(collection, c.token, changes)
                        .ok());
        EXPECT_EQ(Describe(collection, changes), c.changes);
    }
}

TEST(CalDavClient, FetchMatchesEitherSpellingAndLeavesOutMissing) {
    // Radicale answers "m1%40kestrivel.ics" to "m1@kestrivel.ics"; RFC 4791 7.9.1 answers with full URLs.
    TRecordedServer server({{"REPORT " + kA + "memos/", "", 207, "radicale-multiget.xml"},
                            {"REPORT /bernard/work/", "", 207, "rfc4791-multiget.xml"}});
    TCalDavClient client(server, kCal, "alice@example.org", "secret");
    std::vector<TDavEvent> events;
    ASSERT_TRUE(
        client
            .Fetch(kCal, {kCal + "m1@kestrivel.ics", kCal + "m2%40kestrivel.ics", kCal + "m3@kestrivel.ics"},
                   events)
            .ok());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].Href + " " + events[0].ETag, kCal + "m1@kestrivel.ics " + kE1);
    EXPECT_EQ(events[1].Href + " " + events[1].ETag, kCal + "m2%40kestrivel.ics " + kE2b);
    EXPECT_NE(events[1].Data.find("\r\nSUMMARY:Birthday party\r\n"), std::string::npos);
    TCalDavClient other(server, "http://cal.example.com/", "alice@example.org", "secret");
    ASSERT_TRUE(other.Fetch("http://cal.example.com/bernard/work/", {"mtg1.ics", "abcd1.ics"}, events).ok());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Href + " " + events[0].ETag, "abcd1.ics \"fffff-abcd1\"");
    EXPECT_EQ(server.Lines, "REPORT 1 " + kA + "memos/; REPORT 1 /bernard/work/; ");
    // Large sets go in batches; the hrefs sent are paths.
    std::vector<std::string> many;
    for (int i = 0; i < 250; ++i) {
        many.push_back(kCal + "e" + std::to_string(i) + ".ics");
    }
    server.Sent.clear();
    client.Fetch(kCal, many, events);
    ASSERT_EQ(server.Sent.size(), 3u);
    EXPECT_NE(server.Sent[2].Body.find("<d:href>" + kA + "memos/e249.ics</d:href>"), std::string::npos);
    EXPECT_EQ(server.Sent[2].Body.find("e199.ics"), std::string::npos);
}

// A first sync's one request: every event with its data, by calendar-query; answers without data
// or with a failed status are left out.
TEST(CalDavClient, FetchAllAsksForTheDataOfEveryEvent) {
    TRecordedServer server({{"REPORT " + kA + "memos/", "<c:calendar-data/>", 207, "radicale-multiget.xml"}});
    std::vector<TDavEvent> events;
    ASSERT_TRUE(TCalDavClient(server, kCal, "alice@example.org", "secret").FetchAll(kCal, events).ok());
    EXPECT_EQ(server.Lines, "REPORT 1 " + kA + "memos/; ");
    EXPECT_NE(server.Sent[0].Body.find("<c:comp-filter name=\"VEVENT\"/>"), std::string::npos);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].Href + " " + events[0].ETag, kCal + "m2%40kestrivel.ics " + kE2b);
    EXPECT_NE(events[0].Data.find("\r\nSUMMARY:Birthday party\r\n"), std::string::npos);
    EXPECT_EQ(events[1].Href + " " + events[1].ETag, kCal + "m1%40kestrivel.ics " + kE1);
}

struct WriteCase {
    const char* name;
    std::string method;
    std::string ifMatch;
    int status;
    TDavError error;
    std::string condition;              // the conditional header sent
    std::string href = kCal + "m1.ics"; // another: refused, nothing sent
};

const std::vector<WriteCase> kWrites = {
    {"new event", "PUT", "", 201, TDavError::None, "If-None-Match: *"},
    {"new event exists (recorded 412)", "PUT", "", 412, TDavError::PreconditionFailed, "If-None-Match: *"},
    {"change", "PUT", "\"e1\"", 204, TDavError::None, "If-Match: \"e1\""},
    {"change refused: read-only", "PUT", "\"e1\"", 403, TDavError::ReadOnly, "If-Match: \"e1\""},
    {"no uploads taken (405)", "PUT", "", 405, TDavError::ReadOnly, "If-None-Match: *"},
    {"moved to another host", "PUT", "", 307, TDavError::Redirected, "If-None-Match: *"},
    {"up the tree, escaped", "DELETE", "\"e\"", 204, TDavError::BadAnswer, "", kCal + "%2e%2e/m1.ics"},
    {"server full", "PUT", "\"e1\"", 507, TDavError::Server, "If-Match: \"e1\""},
    {"server down", "PUT", "", 0, TDavError::Network, "If-None-Match: *"},
    {"delete", "DELETE", "\"e2\"", 200, TDavError::None, "If-Match: \"e2\""},
    {"delete changed event (recorded 412)", "DELETE", "\"x\"", 412, TDavError::PreconditionFailed,
     "If-Match: \"x\""},
    {"delete gone event (recorded 404)", "DELETE", "\"e3\"", 404, TDavError::None, "If-Match: \"e3\""},
    {"delete gone event (410)", "DELETE", "\"e3\"", 410, TDavError::None, "If-Match: \"e3\""},
    {"delete unconditionally", "DELETE", "", 204, TDavError::None, "If-Match: -"},
};

TEST(CalDavClient, WriteTable) {
    const std::string data = "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n";
    for (const WriteCase& c : kWrites) {
        SCOPED_TRACE(c.name);
        TRecordedServer server(
            {{c.method + " " + kA + "memos/m1.ics", "", c.status, "",
              c.status == 201 ? "\"n1\"" : (c.status == 307 ? "http://127.0.0.2/m1.ics" : "")}});
        TCalDavClient client(server, kCal, "alice@example.org", "secret");
        std::string etag = "old";
        const TDavStatus status = c.method == "PUT" ? client.Put(kCal, c.href, data, c.ifMatch, etag)
                                                    : client.Delete(kCal, c.href, c.ifMatch);
        EXPECT_EQ(status.Error, c.error) << status.Detail;
        if (c.condition.empty()) {
            EXPECT_EQ(server.Sent.size(), 0u);
            continue;
        }
        ASSERT_EQ(server.Sent.size(), 1u);
        const std::string header = c.condition.substr(0, c.condition.find(':'));
        EXPECT_EQ(header + ": " + Header(server.Sent[0], header), c.condition);
        if (c.method == "PUT") {
            EXPECT_EQ(etag, c.status == 201 ? "\"n1\"" : "");
            EXPECT_EQ(Header(server.Sent[0], "Content-Type") + server.Sent[0].Body,
                      "text/calendar; charset=utf-8" + data);
        }
    }
}

TEST(CalDavClient, BasicAuthorizationTable) {
    // RFC 7617 sections 2 and 2.1, then each padding length.
    const std::vector<std::vector<std::string>> cases = {
        {"Aladdin", "open sesame", "QWxhZGRpbjpvcGVuIHNlc2FtZQ=="},
        {"test", "123\xC2\xA3", "dGVzdDoxMjPCow=="},
        {"a", "", "YTo="},
        {"", "", "Og=="},
        {"ab", "", "YWI6"}};
    for (const auto& c : cases) {
        EXPECT_EQ(BasicAuthorization(c[0], c[1]), "Basic " + c[2]) << c[0];
    }
}

TEST(CalDavClient, ResolveHrefRfcExamples) {
    std::istringstream examples(ReadBytes(FixturePath("dav/rfc3986-examples.txt")));
    int count = 0;
    for (std::string line; std::getline(examples, line);) {
        const size_t q1 = line.find('"'), q2 = line.find('"', q1 + 1), q3 = line.find('"', q2 + 1);
        if (line[0] != '#') {
            EXPECT_EQ(ResolveHref("http://a/b/c/d;p?q", line.substr(q1 + 1, q2 - q1 - 1)),
                      line.substr(q3 + 1, line.rfind('"') - q3 - 1))
                << line;
            ++count;
        }
    }
    EXPECT_EQ(count, 42);
    EXPECT_EQ(ResolveHref("https://c.example", "a%40b.ics"), "https://c.example/a%40b.ics");
}

TEST(CalDavClient, ACalendarWithoutWritePrivilegesGetsNoUploads) {
    const std::string readOnly =
        "<current-user-privilege-set><privilege><read/></privilege></current-user-privilege-set>";
    TRecordedServer server(
        {{"PROPFIND " + kA + "memos/", "", 207, Naming(kA + "memos/", kIsCalendar + readOnly)}});
    TCalDavClient client(server, kCal, "alice@example.org", "secret");
    std::string collection, etag;
    ASSERT_TRUE(client.Discover(kCal, collection).ok());
    EXPECT_EQ(client.Put(collection, collection + "m1.ics", "x", "", etag).Error, TDavError::ReadOnly);
    EXPECT_EQ(client.Delete(collection, collection + "m1.ics", "\"e\"").Error, TDavError::ReadOnly);
    EXPECT_EQ(server.Sent.size(), 1u); // the PROPFIND alone
}

TEST(DavUrl, ServerAddressTable) {
    const std::vector<std::pair<std::string, TAddressProblem>> cases = {
        {"HTTPS://Cloud.Example:8443/dav/", TAddressProblem::None},
        {"127.0.0.1:5232/anna/cal/", TAddressProblem::NotHttp},
        {"http://host/a\nb", TAddressProblem::NotHttp},
        {"http://anna:secret@host/cal/", TAddressProblem::Credentials},
        {"https://anna@host/cal/", TAddressProblem::Credentials},
        {"http://127.0.0.1:99999/", TAddressProblem::BadPort},
        {"http://127.0.0.1:0/", TAddressProblem::BadPort},
        {"http://host:http/", TAddressProblem::BadPort},
        {"http://[::1]:65536/", TAddressProblem::BadPort},
        {"http://[::1]/cal/", TAddressProblem::None},
        {"http:///cal/", TAddressProblem::NotHttp},
    };
    for (const auto& [address, problem] : cases) {
        SCOPED_TRACE(address);
        EXPECT_EQ(CheckServerAddress(address), problem);
    }
}

TEST(DavUrl, OriginTable) {
    // RFC 6454: scheme, host and port; the default port counts as written.
    const std::vector<std::vector<std::string>> cases = {
        {"http://Example.ORG/a", "http://example.org:80"},
        {"https://example.org:443/a?q#f", "https://example.org:443"},
        {"http://[::1]:5232/", "http://[::1]:5232"},
        {"http://anna:pw@example.org/", ""},
        {"/relative/path", ""},
        {"http://example.org/\r\nX: 1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        EXPECT_EQ(UrlOrigin(c[0]), c[1]);
    }
    EXPECT_TRUE(SameOrigin("http://h/a", "HTTP://H:80/b"));
    EXPECT_FALSE(SameOrigin("http://127.0.0.1/", "http://127.0.0.2/"));
}

TEST(DavUrl, PlainHttpToRemoteHostTable) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"http://calendar.example.org/", true},
        {"http://192.168.1.20:5232/", true},
        {"http://0.0.0.0:5232/", true},
        {"https://calendar.example.org/", false},
        {"http://127.255.0.9:5232/", false},
        {"http://LOCALHOST/", false},
        {"http://[::1]:5232/", false},
        {"http://[::ffff:127.0.0.1]/", true},
        {"http://cal.localhost/", true},
        {"http://localhost./", true},
        {"http://127.1/", true},
        {"http://2130706433/", true},
        {"http://0x7f.0.0.1/", true},
        {"http://localhost.example.org/", true},
    };
    for (const auto& [address, plain] : cases) {
        SCOPED_TRACE(address);
        EXPECT_EQ(IsPlainHttpToRemoteHost(address), plain);
    }
}

TEST(DavUrl, InsideCollectionTable) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"http://H:80/anna/cal/e.ics", true},
        {"http://h/anna/%63al/sub/e%40x.ics", true},
        {"http://h/anna/cal/", false},
        {"http://h/anna/calendar/e.ics", false},
        {"http://h/anna/cal/../other/e.ics", false},
        {"http://h/anna/cal/.%2E/other/e.ics", false},
        {"http://h/anna/cal/..%2Fother%2Fe.ics", false},
        {"http://h/anna/cal/a%5C..%5Ce.ics", false},
        {"https://h/anna/cal/e.ics", false},
    };
    for (const auto& [href, inside] : cases) {
        SCOPED_TRACE(href);
        EXPECT_EQ(InsideCollection("http://h/anna/cal/", href), inside);
    }
}

// Spellings of one collection keep its sync state; another calendar, path or origin does not.
TEST(DavUrl, SameCollectionTable) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"http://h/anna/cal", true},
        {"HTTP://H:80/anna/%63al/", true},
        {"http://h/anna/cal/sub/", false},
        {"http://h/anna/calendar/", false},
        {"https://h/anna/cal/", false},
        {"http://h:8080/anna/cal/", false},
        {"", false},
    };
    for (const auto& [other, same] : cases) {
        SCOPED_TRACE(other);
        EXPECT_EQ(SameCollection("http://h/anna/cal/", other), same);
    }
}

} // namespace

namespace {

// Answers every sync-collection REPORT with `copies` listings of one event, `padding` bytes of
// blanks and a 507 that says more is to come, each time with a new token.
class TEndlessRounds : public IDavTransport {
public:
    TEndlessRounds(size_t copies, size_t padding) : m_copies(copies), m_padding(padding) {}
    THttpResult Send(const THttpRequest&) override {
        ++Rounds;
        std::string body = "<d:multistatus xmlns:d=\"DAV:\">";
        for (size_t i = 0; i < m_copies; ++i) {
            body +=
                "<d:response><d:href>/cal/same.ics</d:href><d:propstat><d:prop><d:getetag>\"1\"</d:getetag>"
                "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
        }
        body.append(m_padding, ' ');
        body += "<d:response><d:href>/cal/</d:href><d:status>HTTP/1.1 507 Insufficient Storage</d:status>"
                "</d:response><d:sync-token>t" +
                std::to_string(Rounds) + "</d:sync-token></d:multistatus>";
        THttpResult result{true, std::move(body), 207, "", "", "", false};
        result.WireBytes = result.Body.size();
        return result;
    }
    int Rounds = 0;

private:
    size_t m_copies;
    size_t m_padding;
};

} // namespace

// A sync is charged every entry received, repeats included, and every byte, off the wire and as
// read; past either it fails naming the server. A calendar the sync knows to be larger gets more.
TEST(CalDavClient, BudgetTable) {
    const size_t mib = 1024 * 1024;
    struct Case {
        size_t Copies, Padding, Known;
        int Rounds; // the round that passes the budget
        const char* Says;
    } cases[] = {
        // 2 * 131,072 entries: the third round of 100,000 passes them.
        {100'000, 0, 0, 3, "http://127.0.0.1:5232 listed more than 262144 entries"},
        // 10,000 more known events allow 160,000 entries more: 422,144 end in the fifth round.
        {100'000, 0, 10'000, 5, "listed more than 422144 entries"},
        // 192 MiB, each 40 MiB round charged twice: the third passes them.
        {1, 40 * mib, 0, 3, "http://127.0.0.1:5232 sent more than this sync allows (192 MiB)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Says);
        TEndlessRounds server(c.Copies, c.Padding);
        TCalDavClient client(server, "http://127.0.0.1:5232/cal/", "", "");
        client.SetBudget(c.Known);
        TDavChanges changes;
        const TDavStatus status = client.Changes("http://127.0.0.1:5232/cal/", "t0", changes);
        EXPECT_EQ(status.Error, TDavError::BadAnswer);
        EXPECT_NE(status.Detail.find(c.Says), std::string::npos) << status.Detail;
        EXPECT_EQ(server.Rounds, c.Rounds);
    }
}
