#pragma once

#include <string>

namespace kestrivel {

// What keeps a configured server address from being used.
enum class TAddressProblem {
    None,
    NotHttp,     // not an absolute http or https URL with a host (or it holds control characters)
    Credentials, // a user name or password inside it ("http://anna:secret@host/"): they have fields of
                 // their own, and an address is shown, logged and stored where a password must not be
    BadPort,     // an http or https URL whose port is not a number from 1 to 65535
};
TAddressProblem CheckServerAddress(const std::string& address);

// "scheme://host:port" of an absolute http or https URL: scheme and host in lower case, the port
// always written (80 and 443 when the URL names none). Empty when `url` is no such URL or holds a
// user name or password. Two URLs share an origin when these are equal and not empty.
std::string UrlOrigin(const std::string& url);
bool SameOrigin(const std::string& a, const std::string& b);

// Whether `address` is plain http to a host that is not this machine's loopback (127.0.0.0/8, ::1,
// localhost): Basic authentication sends the password there readable to anyone on the way.
bool IsPlainHttpToRemoteHost(const std::string& address);

// Whether `href` (absolute URL) lies strictly inside `collection` (absolute URL of a collection):
// the same origin, and its path is the collection's path followed by at least one more segment,
// segments compared percent-decoded. A path with a segment that decodes to "." or "..", or to
// something holding '/', '\' or a NUL, lies nowhere: servers differ in how they would read it.
bool InsideCollection(const std::string& collection, const std::string& href);

// Whether two absolute URLs name one collection: the same origin (UrlOrigin) and the same path
// segments, compared percent-decoded, with or without a trailing '/'.
bool SameCollection(const std::string& a, const std::string& b);

// Whether `text` holds a control character (below 0x20, or DEL): no address a server names may.
bool HasControlCharacter(const std::string& text);

} // namespace kestrivel
