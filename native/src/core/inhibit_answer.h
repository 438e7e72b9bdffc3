#pragma once
// Whether a program keeps the session from going idle, as one service on the
// session bus tells it (GNOME's session manager, KDE's power management),
// kept between its signals. The service is asked when it appears; after that
// it says when something changed, with the new answer (KDE) or without it
// (GNOME: an inhibitor was added or removed), and then it is asked once more.
// A signal that comes while a question is out needs no question of its own:
// the answer comes after the signal, so it already tells the change. The
// platform code feeds this the events; this holds no lock and calls nothing.
#include <cstdint>
#include <optional>

namespace wempo {

class InhibitAnswer {
public:
    // The service is there (the connection was made, or it took its name):
    // what it said before counts no more. It is asked: the number returned
    // comes back with the answer.
    std::uint64_t appeared();
    // It left, or the connection broke: nothing is known, nothing is asked.
    void gone();
    // It said that something changed without saying what: the number of the
    // question to ask, none when none is needed.
    std::optional<std::uint64_t> changed();
    // Its answer to the question `ask`; an answer to an older one is dropped.
    void answered(std::uint64_t ask, bool inhibited);
    // The question `ask` failed: nothing is known, and it is not asked again
    // until it appears anew. True when `ask` was the question that counts.
    bool failed(std::uint64_t ask);
    // A signal that carries the answer.
    void told(bool inhibited);

    std::optional<bool> answer() const { return answer_; }
    // Waiting for the first answer since it appeared.
    bool first_answer_due() const { return present_ && asking_ && !answer_; }

private:
    bool present_ = false;
    bool failed_ = false;
    bool asking_ = false;
    std::uint64_t ask_ = 0;
    std::optional<bool> answer_;
};

}  // namespace wempo
