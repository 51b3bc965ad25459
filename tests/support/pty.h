// A pseudo-terminal whose both ends the test holds: the program takes it as
// its controlling terminal, and the test reads what reached it. Output
// processing is off, as after `stty raw -opost`, so what arrives is the
// bytes that were written. What the program sends a terminal as its title,
// and what a terminal makes of such bytes.
#pragma once

#include <chrono>
#include <cstddef>
#include <iosfwd>
#include <string>

// ESC ] 0 ; title BEL: what a terminal takes as the title that the program sets.
std::string titleSequence();
// ESC \ and then the title sequence again: what closes a title that a
// terminal took only part of, whether or not that part is still open.
std::string closingSequence();

class RawTerminal {
  public:
    RawTerminal();
    ~RawTerminal();
    RawTerminal(const RawTerminal &) = delete;
    RawTerminal &operator=(const RawTerminal &) = delete;

    // The device, for Invocation::terminal.
    [[nodiscard]] const std::string &path() const { return path_; }

    // Fills the terminal until it takes exactly `bytes` more, as a terminal
    // that nobody reads for a while: a write then takes at most that, and
    // after it nothing, until the test makes room. Fewer than 512 bytes.
    // The first thing drain() returns is what it wrote, filler().
    void leaveRoom(std::size_t bytes);
    [[nodiscard]] const std::string &filler() const { return filler_; }
    // What follows the filler in `arrived`, where a typed key's flush has
    // taken an unknown part of it.
    [[nodiscard]] static std::string pastTheFiller(const std::string &arrived);
    // Reads what the terminal holds unread, as a reader that comes back to a
    // full terminal would, which leaves room for a few kilobytes.
    void makeRoom();
    // The same, returning at once: the room comes as the kernel moves the
    // queued bytes on, which wakes a writer that waits for it.
    void takeWhatIsHeld();
    // Writes `text` as another program on the same terminal would (the shell),
    // where there is room.
    [[nodiscard]] bool show(const std::string &text) const;

    // Lets the terminal turn Ctrl-C and the like into signals, as a
    // terminal usually does: one typed then also flushes what the terminal
    // had not yet read.
    void signalOnKeys() const;
    // What the user types.
    void type(const std::string &keys) const;

    // All that reached the terminal, read until every writer has closed it,
    // or until `limit` has passed, when heldOpen() says so.
    std::string drain(std::chrono::milliseconds limit = std::chrono::seconds(20));
    [[nodiscard]] bool heldOpen() const { return heldOpen_; }

  private:
    [[nodiscard]] int unread() const;
    // All the bytes that the kernel has moved on to the reading side.
    [[nodiscard]] std::size_t moved() const;
    void settle();
    void readAByte();
    bool put();
    void fillUp();
    // Where chunks of `chunk` bytes end, or nowhere known for 0.
    std::size_t freeAChunk(std::size_t chunk);
    // Frees a chunk and fills it: its size.
    std::size_t measureAChunk(std::size_t chunk);

    int master_ = -1;
    int slave_ = -1; // the test's own, open until drain()
    std::string path_;
    std::string filler_;
    std::string taken_; // read before drain()
    bool heldOpen_ = false;
};

// What a terminal makes of `bytes`, as xterm reads them: the text it shows,
// the last title that a sequence set (OSC 0 or 2, ended by BEL or ESC \), and
// whether a sequence is still open at the end, taking what comes next.
struct TerminalView {
    std::string text;
    std::string title;
    bool sequenceOpen = false;
};
TerminalView whatATerminalMakesOf(const std::string &bytes);
void PrintTo(const TerminalView &view, std::ostream *out);
