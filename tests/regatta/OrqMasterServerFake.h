// A master server of the tests on 127.0.0.1 (a port the kernel picks), in a
// thread of the test program, answering the game's three requests as the
// real service would: "/online_game/ident.asp" identifies anyone ("0;30;x;"
// + the caller's address + ";1"), "/online_game/live.asp?data2=<advert>"
// keeps the advert as the caller's (one a caller: its latest) and answers
// "0;30", "/online_game/publi.asp" lists the callers' adverts, ";" between
// them. Anything else gets "1;". The proxy variables are cleared so that
// nothing goes anywhere else.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class COrqMasterServerFake
{
public:
    COrqMasterServerFake()
    {
        for (const char* name :
             {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            ::unsetenv(name);
        ::setenv("no_proxy", "127.0.0.1", 1);
        m_Listen = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed sin_port asks the kernel for a free port, which getsockname then reads back
        // into m_Port.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_Listen, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        ::getsockname(m_Listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(address.sin_port);
        ::listen(m_Listen, 16);
        m_Thread = std::thread([this] { Run(); });
    }
    ~COrqMasterServerFake()
    {
        // Run and Serve recheck m_Stop after each 20 ms poll, so join returns within roughly that
        // time.
        m_Stop = true;
        m_Thread.join();
        ::close(m_Listen);
    }
    COrqMasterServerFake(const COrqMasterServerFake&) = delete;
    COrqMasterServerFake& operator=(const COrqMasterServerFake&) = delete;

    int Port() const { return m_Port; }
    // The request paths, in order.
    std::vector<std::string> Paths()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Paths;
    }
    // Every advert received, in order.
    std::vector<std::string> Adverts()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Adverts;
    }

private:
    static std::string Decoded(const std::string& text)
    {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i)
        {
            // Percent-decoding, e.g. "%3B" becomes ';'; a '%' with fewer than two characters after
            // it is copied unchanged.
            if (text[i] == '%' && i + 2 < text.size())
            {
                out += static_cast<char>(std::strtoul(text.substr(i + 1, 2).c_str(), nullptr, 16));
                i += 2;
            }
            else
                out += text[i];
        }
        return out;
    }

    void Run()
    {
        while (!m_Stop)
        {
            pollfd p{m_Listen, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            sockaddr_in peer{};
            socklen_t length = sizeof(peer);
            const int s = ::accept(m_Listen, reinterpret_cast<sockaddr*>(&peer), &length);
            if (s >= 0)
                Serve(s, std::to_string(ntohl(peer.sin_addr.s_addr)));
        }
    }

    std::string Answer(const std::string& path, const std::string& caller)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Paths.push_back(path);
        // rfind at position 0 is a prefix test, so ident.asp still matches with a query string
        // after it.
        if (path.rfind("/online_game/ident.asp", 0) == 0)
            return "0;30;x;127.0.0.1;1";
        const std::string live = "/online_game/live.asp?data2=";
        if (path.rfind(live, 0) == 0)
        {
            const std::string advert = Decoded(path.substr(live.size()));
            m_Adverts.push_back(advert);
            // Only each caller's latest advert stays here, while m_Adverts keeps them all.
            m_Latest[caller] = advert;
            return "0;30";
        }
        if (path == "/online_game/publi.asp")
        {
            std::string list;
            // Adverts are joined in key order, e.g. "a" and "b" give "a;b", and the list is empty
            // when none has arrived.
            for (const auto& [who, advert] : m_Latest)
                list += (list.empty() ? "" : ";") + advert;
            return list;
        }
        return "1;";
    }

    void Serve(int s, const std::string& caller)
    {
        std::string request;
        char buffer[2048];
        // Only the header is read, up to the blank line; any body is ignored, and reading stops at
        // 64 KiB or on shutdown.
        while (request.find("\r\n\r\n") == std::string::npos && !m_Stop && request.size() < 65536)
        {
            pollfd p{s, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const ssize_t n = ::recv(s, buffer, sizeof(buffer), 0);
            if (n <= 0)
                break;
            request.append(buffer, static_cast<size_t>(n));
        }
        // The path sits between the first two spaces, as in "GET /x HTTP/1.1" giving "/x"; without
        // a second space it is empty and gets "1;".
        const size_t space = request.find(' ');
        const size_t end = space == std::string::npos ? std::string::npos : request.find(' ', space + 1);
        const std::string path =
            end == std::string::npos ? std::string() : request.substr(space + 1, end - space - 1);
        const std::string body = Answer(path, caller);
        const std::string reply =
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\nConnection: close\r\n\r\n" + body;
        size_t sent = 0;
        while (sent < reply.size() && !m_Stop)
        {
            // MSG_NOSIGNAL keeps a peer that has already closed from raising SIGPIPE in the test
            // process.
            const ssize_t n = ::send(s, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<size_t>(n);
        }
        ::close(s);
    }

    int m_Listen = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
    // Guards the three containers, which the server thread writes and Paths and Adverts read.
    std::mutex m_Mutex;
    std::vector<std::string> m_Paths;
    std::vector<std::string> m_Adverts;
    std::map<std::string, std::string> m_Latest;
};
