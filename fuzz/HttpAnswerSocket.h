// A local stream socket (in a temporary folder) that answers each
// connection with given raw bytes, for the HTTP layer's libcurl backend made
// with NewPlatformHttpCurl: the client polls, the socket accepts without
// waiting and writes what the connection takes between two polls, then
// ends its side.
#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

class CHttpAnswerSocket
{
public:
    CHttpAnswerSocket()
    {
        std::string folder = (std::filesystem::temp_directory_path() / "salvorin_http_XXXXXX").string();
        if (!mkdtemp(folder.data()))
            std::abort();
        m_Folder = folder;
        m_Path = folder + "/answer";
        m_Listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, m_Path.c_str(), sizeof(address.sun_path) - 1);
        if (m_Listen < 0 || ::bind(m_Listen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(m_Listen, 4) != 0)
            std::abort();
    }
    ~CHttpAnswerSocket()
    {
        EndConnection();
        ::close(m_Listen);
        std::error_code ec;
        std::filesystem::remove_all(m_Folder, ec);
    }
    CHttpAnswerSocket(const CHttpAnswerSocket&) = delete;
    CHttpAnswerSocket& operator=(const CHttpAnswerSocket&) = delete;

    const std::string& GetPath() const { return m_Path; }
    const std::string& GetFolder() const { return m_Folder; }

    // The next connection gets these bytes, at most step of them a call to Serve.
    void SetAnswer(std::string bytes, size_t step)
    {
        EndConnection();
        m_Answer = std::move(bytes);
        m_Step = step == 0 ? 1 : step;
        m_Sent = 0;
        m_Ended = false;
    }
    // Accepts the connection when it has come and writes the next step.
    void Serve()
    {
        if (m_Connection < 0)
        {
            m_Connection = ::accept4(m_Listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (m_Connection < 0)
                return;
        }
        if (m_Sent < m_Answer.size())
        {
            const size_t want = m_Answer.size() - m_Sent < m_Step ? m_Answer.size() - m_Sent : m_Step;
            const ssize_t n = ::send(m_Connection, m_Answer.data() + m_Sent, want, MSG_NOSIGNAL);
            if (n > 0)
                m_Sent += static_cast<size_t>(n);
            else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                m_Sent = m_Answer.size(); // the client has gone
        }
        if (m_Sent == m_Answer.size() && !m_Ended)
        {
            ::shutdown(m_Connection, SHUT_WR);
            m_Ended = true;
        }
    }
    void EndConnection()
    {
        if (m_Connection >= 0)
            ::close(m_Connection);
        m_Connection = -1;
    }

private:
    std::string m_Folder;
    std::string m_Path;
    int m_Listen = -1;
    int m_Connection = -1;
    std::string m_Answer;
    size_t m_Step = 1;
    size_t m_Sent = 0;
    bool m_Ended = false;
};
