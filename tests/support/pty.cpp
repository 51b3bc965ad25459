#include "support/pty.h"

#include "support/settings.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ostream>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace {

[[noreturn]] void fail(const char *what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// What Linux's line discipline holds unread, N_TTY_BUF_SIZE less one: the
// reading side's buffer, behind which the kernel queues the rest in chunks
// of its own. A write's room is what those chunks have left, so it comes
// back a whole chunk at a time, once the reader has taken one.
constexpr int kHeldUnread = 4095;

// Each byte of the filler, which shows as text, never as a sequence.
constexpr char kFiller = '.';

} // namespace

std::string titleSequence()
{
    return "\033]0;" + settings.title + "\a";
}

std::string closingSequence()
{
    return "\033\\" + titleSequence();
}

RawTerminal::RawTerminal() : master_(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC))
{
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        fail("posix_openpt");
    }
    path_ = ptsname(master_);
    slave_ = open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios modes{};
    if (slave_ < 0 || tcgetattr(slave_, &modes) != 0) {
        fail(path_.c_str());
    }
    cfmakeraw(&modes);
    if (tcsetattr(slave_, TCSANOW, &modes) != 0) {
        fail("tcsetattr");
    }
}

RawTerminal::~RawTerminal()
{
    if (slave_ >= 0) {
        close(slave_);
    }
    close(master_);
}

int RawTerminal::unread() const
{
    int count = 0;
    if (ioctl(master_, FIONREAD, &count) != 0) {
        fail("FIONREAD");
    }
    return count;
}

// Until the kernel has moved what it queued on to the reading side, which
// takes it a moment after each write or read; then nothing moves until the
// test reads again, and the room that a write finds stays as it is. The
// kernel can miss the wakeup of a read that came while it was moving bytes,
// and then waits for the next read: one more byte read gives it that.
void RawTerminal::settle()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto quietSince = std::chrono::steady_clock::now();
    for (int held = unread(); held < kHeldUnread;) {
        const auto now = std::chrono::steady_clock::now();
        if (now > deadline) {
            throw std::runtime_error("the terminal's reading side did not fill in 10 s: this kernel's "
                                     "pseudo-terminals do not queue as this test knows them to");
        }
        if (now - quietSince > std::chrono::milliseconds(100)) {
            readAByte();
            quietSince = now;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(20));
        const int before = held;
        held = unread();
        if (held != before) {
            quietSince = std::chrono::steady_clock::now();
        }
    }
}

void RawTerminal::readAByte()
{
    char byte = 0;
    if (read(master_, &byte, 1) != 1) {
        fail("read");
    }
    taken_ += byte;
}

std::string RawTerminal::pastTheFiller(const std::string &arrived)
{
    return arrived.substr(std::min(arrived.size(), arrived.find_first_not_of(kFiller)));
}

bool RawTerminal::put()
{
    if (write(slave_, &kFiller, 1) == 1) {
        filler_ += kFiller;
        return true;
    }
    if (errno != EAGAIN) {
        fail("write");
    }
    return false;
}

void RawTerminal::fillUp()
{
    for (;;) {
        while (put()) {
        }
        settle();
        if (!put()) {
            return;
        }
    }
}

// Reads a byte at a time until a chunk comes free, and takes one byte of its
// room; returns that chunk's size, 1 counted. The kernel frees a chunk once
// it has moved the chunk's last byte, and counts it free a moment before it
// can hand it out again: a write in that moment takes a new chunk, and the
// freed one stays spare, room that nobody measured. So where the last byte
// moved may end a chunk of `chunk` bytes, the next is moved first, which the
// kernel does only after it has freed that chunk.
std::size_t RawTerminal::freeAChunk(std::size_t chunk)
{
    for (;;) {
        readAByte();
        settle();
        if (chunk != 0 && moved() % chunk == 0) {
            continue;
        }
        if (put()) {
            return 1;
        }
    }
}

std::size_t RawTerminal::measureAChunk(std::size_t chunk)
{
    std::size_t room = freeAChunk(chunk);
    while (put()) {
        ++room;
    }
    return room;
}

void RawTerminal::leaveRoom(std::size_t bytes)
{
    fillUp();
    // The first chunk is measured without knowing where chunks end, and may
    // come with a spare; a size is taken once two chunks in a row have it.
    std::size_t chunk = measureAChunk(0);
    for (std::size_t next = measureAChunk(chunk); next != chunk; next = measureAChunk(chunk)) {
        if (taken_.size() > 64 * chunk) {
            throw std::runtime_error("the terminal's chunks are not all of one size: " +
                                     std::to_string(chunk) + " bytes, then " + std::to_string(next));
        }
        chunk = next;
    }
    if (bytes >= chunk) {
        throw std::invalid_argument("no room of " + std::to_string(bytes) + " bytes: chunks of " +
                                    std::to_string(chunk));
    }
    // Another freed and filled but for `bytes`.
    freeAChunk(chunk);
    std::size_t written = 1;
    while (written + bytes < chunk && put()) {
        ++written;
    }
    if (written + bytes != chunk) {
        throw std::runtime_error("the terminal's chunks are not all of one size: one took " +
                                 std::to_string(written) + " bytes of " + std::to_string(chunk));
    }
}

std::size_t RawTerminal::moved() const
{
    return taken_.size() + static_cast<std::size_t>(unread());
}

void RawTerminal::takeWhatIsHeld()
{
    std::string held(static_cast<std::size_t>(unread()), '\0');
    const ssize_t got = read(master_, held.data(), held.size());
    if (got < 0) {
        fail("read");
    }
    taken_.append(held, 0, static_cast<std::size_t>(got));
}

void RawTerminal::makeRoom()
{
    takeWhatIsHeld();
    settle();
}

bool RawTerminal::show(const std::string &text) const
{
    return write(slave_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

void RawTerminal::signalOnKeys() const
{
    termios modes{};
    if (tcgetattr(slave_, &modes) != 0) {
        fail("tcgetattr");
    }
    modes.c_lflag |= ISIG;
    if (tcsetattr(slave_, TCSANOW, &modes) != 0) {
        fail("tcsetattr");
    }
}

void RawTerminal::type(const std::string &keys) const
{
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
        fail("write");
    }
}

std::string RawTerminal::drain(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    close(slave_);
    slave_ = -1;
    std::string arrived = taken_;
    char buffer[4096];
    // Once the last writer has closed the terminal, a read returns what is
    // left, then fails with EIO.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            heldOpen_ = true;
            return arrived;
        }
        pollfd readable{master_, POLLIN, 0};
        const int ready = poll(&readable, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) {
            fail("poll");
        }
        if (ready <= 0) {
            continue;
        }
        const ssize_t got = read(master_, buffer, sizeof buffer);
        if (got > 0) {
            arrived.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno == EIO) {
            return arrived;
        } else if (errno != EINTR && errno != EAGAIN) {
            fail("read");
        }
    }
}

TerminalView whatATerminalMakesOf(const std::string &bytes)
{
    enum class State { Text, Escape, Sequence, SequenceEscape } state = State::Text;
    TerminalView view;
    std::string sequence;
    const auto end = [&view, &sequence]() {
        for (const char *title : {"0;", "2;"}) {
            if (sequence.rfind(title, 0) == 0) {
                view.title = sequence.substr(2);
            }
        }
        sequence.clear();
    };
    for (const char byte : bytes) {
        switch (state) {
        case State::Text:
            if (byte == '\033') {
                state = State::Escape;
            } else if (byte == '\n' || byte == '\r' || byte == '\t' ||
                       static_cast<unsigned char>(byte) >= 0x20) {
                view.text += byte;
            }
            break;
        case State::Escape:
            // ESC \ alone shows nothing, and another ESC starts the escape
            // afresh; other escapes do not come here.
            state = byte == ']' ? State::Sequence : byte == '\033' ? State::Escape : State::Text;
            break;
        case State::Sequence:
            if (byte == '\a') {
                end();
                state = State::Text;
            } else if (byte == '\033') {
                state = State::SequenceEscape;
            } else {
                sequence += byte;
            }
            break;
        case State::SequenceEscape:
            end(); // ESC \ ends it; so does an ESC that begins another escape
            state = byte == ']' ? State::Sequence : byte == '\033' ? State::Escape : State::Text;
            break;
        }
    }
    view.sequenceOpen = state == State::Sequence || state == State::SequenceEscape;
    return view;
}

void PrintTo(const TerminalView &view, std::ostream *out)
{
    *out << "text " << testing::PrintToString(view.text) << ", title " << testing::PrintToString(view.title)
         << (view.sequenceOpen ? ", a sequence still open" : ", no sequence open");
}
