#pragma once

#include <QAccessible>

/// Whether assistive technology listens: the platform says so, or it said so through Qt's
/// activation signal (which a bridge or a test can give). Telling it of changes costs a copy of
/// the text per frame, so nothing is told while nobody listens.
class AssistiveListening final : public QAccessible::ActivationObserver {
public:
    AssistiveListening();
    ~AssistiveListening() override;
    AssistiveListening(const AssistiveListening&) = delete;
    AssistiveListening& operator=(const AssistiveListening&) = delete;

    bool active() const { return active_ || QAccessible::isActive(); }
    void accessibilityActiveChanged(bool active) override { active_ = active; }

private:
    bool active_ = false;
};
