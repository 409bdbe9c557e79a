// A small HTTP server of the tests on 127.0.0.1 (a port the kernel picks), in
// a thread of the test program: it records the request lines and headers it
// gets and answers by path: "/big" 10 000 bytes, "/404" and "/407" those
// codes, "/silent" nothing (the connection stays open), "/huge" a body past
// the HTTP layer's limit, anything else the canned body set by the test.
// It also clears the proxy variables so that nothing goes anywhere else.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CHttpTestServer
{
public:
    CHttpTestServer()
    {
        for (const char* name :
             {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            ::unsetenv(name);
        ::setenv("no_proxy", "127.0.0.1", 1);
        m_Listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        ::bind(m_Listen, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        ::getsockname(m_Listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(address.sin_port);
        ::listen(m_Listen, 16);
        m_Thread = std::thread([this] { Run(); });
    }
    ~CHttpTestServer()
    {
        m_Stop = true;
        m_Thread.join();
        ::close(m_Listen);
        for (int s : m_Held)
            ::close(s);
    }

    int Port() const { return m_Port; }
    void SetBody(const std::string& body)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Body = body;
    }
    std::vector<std::string> Requests()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Requests;
    }

    // A port of 127.0.0.1 that was free a moment ago and is closed now.
    static int ClosedPort()
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(s);
        return ntohs(address.sin_port);
    }

private:
    void Run()
    {
        while (!m_Stop)
        {
            pollfd p{m_Listen, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int s = ::accept(m_Listen, nullptr, nullptr);
            if (s >= 0)
                Serve(s);
        }
    }

    void Serve(int s)
    {
        std::string request;
        char buffer[2048];
        while (request.find("\r\n\r\n") == std::string::npos && !m_Stop)
        {
            pollfd p{s, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const ssize_t n = ::recv(s, buffer, sizeof(buffer), 0);
            if (n <= 0)
                break;
            request.append(buffer, static_cast<size_t>(n));
        }
        std::string body;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Requests.push_back(request);
            body = m_Body;
        }
        const size_t space = request.find(' ');
        const std::string path = request.substr(space + 1, request.find(' ', space + 1) - space - 1);
        std::string code = "200 OK";
        if (path == "/big")
            body = std::string(10000, 'b');
        else if (path == "/404")
            code = "404 Not Found";
        else if (path == "/407")
            code = "407 Proxy Authentication Required";
        else if (path == "/silent")
        {
            m_Held.push_back(s);
            return;
        }
        else if (path == "/huge")
            body = std::string(300 * 1024, 'h');
        const std::string reply = "HTTP/1.1 " + code + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                                  std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        size_t sent = 0;
        while (sent < reply.size() && !m_Stop)
        {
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
    std::mutex m_Mutex;
    std::string m_Body = "hello";
    std::vector<std::string> m_Requests;
    std::vector<int> m_Held;
};
