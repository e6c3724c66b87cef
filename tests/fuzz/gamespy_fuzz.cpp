// Fuzz target of the server-list stand-in's readers of outside bytes: a query request of any
// bytes (the first two input bytes give its length), answered from reply parts whose text is
// the rest of the input, and the master setting read from the request's bytes as text. The
// reply must stay within its two datagrams of 1,400 bytes, each ending in its query id.
// Links: shim_gamespy
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shim/gamespy/gamespy_query.h"

static std::string s_part;

static void Part(char *out, int max, void *)
{
    size_t used = strnlen(out, (size_t)max);
    if (used + 1 >= (size_t)max)
        return;
    size_t n = strnlen(s_part.c_str(), max - used - 1);
    memcpy(out + used, s_part.c_str(), n);
    out[used + n] = 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    size_t reqLen = (size_t)data[0] | (size_t)(data[1] & 1) << 8;
    data += 2;
    size -= 2;
    if (reqLen > size)
        reqLen = size;
    std::string request((const char *)data, reqLen);
    s_part.assign((const char *)data + reqLen, size - reqLen);

    QrRequest req;
    if (QrParseRequest(request.data(), (int)request.size(), &req) == 0) {
        if (strlen(req.echo) > QR_VALUE_MAX || strchr(req.echo, '\\'))
            abort();
        const QrCallbacks cb = {Part, Part, Part, Part, nullptr};
        static QrReply reply;
        QrBuildReply(&req, &cb, 7, &reply);
        if (reply.count < 1 || reply.count > QR_REPLY_DATAGRAMS)
            abort();
        for (int i = 0; i < reply.count; i++) {
            if (reply.length[i] > QR_DATAGRAM_MAX || (int)strlen(reply.data[i]) != reply.length[i])
                abort();
            std::string d(reply.data[i], (size_t)reply.length[i]);
            std::string tail = std::string(i + 1 == reply.count ? "\\final\\" : "") + "\\queryid\\7." +
                               std::to_string(i + 1);
            if (d.size() < tail.size() || d.compare(d.size() - tail.size(), tail.size(), tail) != 0)
                abort();
        }
    }
    uint32_t addr = 0;
    uint16_t port = 0;
    QrParseMaster(request.c_str(), &addr, &port);
    return 0;
}
