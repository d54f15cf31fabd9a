#pragma once
// What keeps the window's thread inside a command: a tick of the command file, or a run (from
// "Starten" or from the command file). Message boxes and the run's stop box serve the event loop
// while they are open, so timers and clicks can arrive in the middle of a command; these flags
// are how the window refuses them:
// - a tick starts only when neither a tick nor a run is under way;
// - a command of the window starts only when nothing is under way;
// - "STARTMESSUNG" inside a tick starts a run although the tick is under way (it is the tick's
//   own command), but never a second run.

namespace kmx::control {

struct Activity {
    bool TickUnderWay = false;
    bool RunUnderWay = false;

    bool Idle() const { return !TickUnderWay && !RunUnderWay; }
};

// Sets one of the flags for its lifetime.
class ActivityScope {
public:
    explicit ActivityScope(bool& flag) : Flag(flag) { Flag = true; }
    ~ActivityScope() { Flag = false; }
    ActivityScope(const ActivityScope&) = delete;
    ActivityScope& operator=(const ActivityScope&) = delete;

private:
    bool& Flag;
};

}  // namespace kmx::control
