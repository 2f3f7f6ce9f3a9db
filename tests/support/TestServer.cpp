/*
 * Serves pages from a table keyed by path, through libsoup on a loopback port. Handle notes each
 * request's path and Cache-Control header, then answers with 404, at once through Answer, or after
 * a timeout while the message is paused. A page with holdAfter sends only part of its body and
 * keeps its message in held_ until the client disconnects, which moves it to released_, or until
 * BreakHeld closes the connection. The destructor removes pending timeouts and drops the
 * references still kept in held_ and released_.
 */
#include "tests/support/TestServer.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

TestServer::TestServer() : server_(soup_server_new(nullptr, nullptr)) {
    soup_server_add_handler(server_, nullptr, Handle, this, nullptr);
    GError* error = nullptr;
    if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error))
        throw std::runtime_error(error->message);
    GSList* uris = soup_server_get_uris(server_);
    GUri* uri = static_cast<GUri*>(uris->data);
    base_ = "http://127.0.0.1:" + std::to_string(g_uri_get_port(uri));
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
}

TestServer::~TestServer() {
    // Removing a timeout runs its destroy notify, which drops the message reference and frees its
    // Later.
    for (unsigned source : delayed_)
        g_source_remove(source);
    for (Held& held : held_) {
        // Handlers go first, so a disconnect during teardown cannot reach this object.
        g_signal_handlers_disconnect_by_data(held.message, this);
        g_object_unref(held.message);
    }
    for (SoupServerMessage* message : released_)
        g_object_unref(message);
    soup_server_disconnect(server_);
    g_object_unref(server_);
}

void TestServer::Add(const std::string& path, Page page) { pages_[path] = std::move(page); }

void TestServer::AddHtml(const std::string& path, const char* title, const std::string& body) {
    std::string head = title ? "<title>" + std::string(title) + "</title>" : "";
    Add(path, {"<!DOCTYPE html><html><head><meta charset=\"utf-8\">" + head + "</head><body>" +
               body + "</body></html>"});
}

void TestServer::AddLate(const std::string& path, const std::string& markup, unsigned delayMs) {
    Page page;
    page.body = markup;
    page.delayMs = delayMs;
    Add(path, page);
}

std::string TestServer::Url(const std::string& path) const { return base_ + path; }

int TestServer::RequestCount(const std::string& path) const {
    return int(std::count(requests_.begin(), requests_.end(), path));
}

std::string TestServer::LastCacheControl(const std::string& path) const {
    auto found = cacheControl_.find(path);
    return found == cacheControl_.end() ? std::string() : found->second;
}

void TestServer::BreakHeld() {
    // held_ is emptied before the loop, so it is never changed while being walked.
    for (Held& held : std::exchange(held_, {})) {
        g_signal_handlers_disconnect_by_data(held.message, this);
        // Taking the connection from libsoup and closing it cuts the response off mid-body.
        GIOStream* connection = soup_server_message_steal_connection(held.message);
        g_io_stream_close(connection, nullptr, nullptr);
        g_object_unref(connection);
        g_object_unref(held.message);
    }
}

void TestServer::Answer(SoupServerMessage* message, const Page& page) {
    soup_server_message_set_status(message, page.status, nullptr);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    for (const auto& [name, value] : page.headers)
        soup_message_headers_replace(headers, name.c_str(), value.c_str());
    if (page.holdAfter == 0) {
        soup_server_message_set_response(message, page.contentType.c_str(), SOUP_MEMORY_COPY,
                                         page.body.data(), page.body.size());
        return;
    }
    // The full length is announced but only holdAfter bytes are written, so the client waits for
    // the rest: a 1000-byte body with holdAfter 100 sends 100 of 1000. The min keeps a holdAfter
    // above the body size inside the body.
    soup_message_headers_set_content_type(headers, page.contentType.c_str(), nullptr);
    soup_message_headers_set_content_length(headers, goffset(page.body.size()));
    soup_message_body_append(soup_server_message_get_response_body(message), SOUP_MEMORY_COPY,
                             page.body.data(), std::min(page.holdAfter, page.body.size()));
}

// Notes an answer held back until its client goes away, or it is broken off.
void TestServer::Hold(const std::string& path, SoupServerMessage* message) {
    held_.push_back({path, SOUP_SERVER_MESSAGE(g_object_ref(message))});
    g_signal_connect(message, "disconnected",
                     G_CALLBACK(+[](SoupServerMessage* gone, TestServer* self) {
                         // A message no longer in held_ is left alone.
                         auto held = std::ranges::find(self->held_, gone, &Held::message);
                         if (held == self->held_.end())
                             return;
                         g_signal_handlers_disconnect_by_data(gone, self);
                         self->released_.push_back(gone); // still being emitted on
                         self->held_.erase(held);
                     }),
                     this);
}

void TestServer::Handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                        gpointer data) {
    auto* self = static_cast<TestServer*>(data);
    self->requests_.push_back(path);
    const char* cacheControl = soup_message_headers_get_one(
        soup_server_message_get_request_headers(message), "Cache-Control");
    // A request without the header stores an empty value, so only the latest request counts.
    self->cacheControl_[path] = cacheControl ? cacheControl : "";
    auto page = self->pages_.find(path);
    if (page == self->pages_.end()) {
        soup_server_message_set_status(message, 404, nullptr);
        return;
    }
    if (!page->second.delayMs) {
        Answer(message, page->second);
        // Answer has already written the partial body; holding the message keeps the connection
        // open.
        if (page->second.holdAfter)
            self->Hold(path, message);
        return;
    }
    // The answer waits; the message is held until then even if the client goes away.
    struct Later {
        TestServer* server;
        SoupServerMessage* message;
        Page page;
        unsigned source;
    };
    // The page is copied, so a later Add for the same path leaves this answer unchanged.
    auto* later = new Later{self, SOUP_SERVER_MESSAGE(g_object_ref(message)), page->second, 0};
    // Pausing stops libsoup from sending a response when Handle returns.
    soup_server_message_pause(message);
    later->source = g_timeout_add_full(
        G_PRIORITY_DEFAULT, page->second.delayMs,
        [](gpointer data) -> gboolean {
            auto* later = static_cast<Later*>(data);
            // Returning G_SOURCE_REMOVE ends this source, so the destructor must not remove its id
            // again.
            std::erase(later->server->delayed_, later->source);
            Answer(later->message, later->page);
            soup_server_message_unpause(later->message);
            return G_SOURCE_REMOVE;
        },
        later,
        [](gpointer data) {
            // Runs once the timeout has fired or been removed.
            auto* later = static_cast<Later*>(data);
            g_object_unref(later->message);
            delete later;
        });
    // The timeout fires only from the main loop, so later->source is set before the callback reads
    // it.
    self->delayed_.push_back(later->source);
}
