#pragma once

#include <libsoup/soup.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

// An HTTP server on 127.0.0.1 serving a fixed table of pages, for the duration of a test.
class TestServer {
  public:
    struct Page {
        std::string body;
        std::string contentType = "text/html; charset=utf-8";
        int status = 200;
        // Further response headers, as name and value.
        std::vector<std::pair<std::string, std::string>> headers = {};
        // When not 0, only this many bytes of the body are sent, announced at its whole length;
        // the rest is held back for as long as the server runs.
        size_t holdAfter = 0;
        unsigned delayMs = 0; // the answer comes this long after the request
    };

    TestServer();
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    void Add(const std::string& path, Page page);
    // A page with the given title (or none when title is null) and body markup.
    void AddHtml(const std::string& path, const char* title, const std::string& body = "");
    // A page of the given markup that answers only the given time after it was asked for.
    void AddLate(const std::string& path, const std::string& markup, unsigned delayMs);

    // "http://127.0.0.1:PORT" followed by the path.
    std::string Url(const std::string& path) const;
    const std::vector<std::string>& Requests() const { return requests_; }
    int RequestCount(const std::string& path) const;
    // The Cache-Control header of the latest request for the path, empty when it had none.
    std::string LastCacheControl(const std::string& path) const;
    // Breaks off every answer still held back, as a server that fails half-way.
    void BreakHeld();

  private:
    static void Handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                       gpointer self);
    static void Answer(SoupServerMessage* message, const Page& page);
    void Hold(const std::string& path, SoupServerMessage* message);

    SoupServer* server_;
    std::string base_;
    std::map<std::string, Page> pages_;
    std::vector<std::string> requests_;
    std::map<std::string, std::string> cacheControl_;
    std::vector<unsigned> delayed_; // timeouts of answers still to come
    struct Held {
        std::string path;
        SoupServerMessage* message; // holds a reference
    };
    std::vector<Held> held_;                   // answers held back, their client still there
    std::vector<SoupServerMessage*> released_; // answers whose client went away
};
