// What a real-time sound path needs from the system: OpenAL Soft's buffering
// from the program's own settings file, and a real-time priority for the
// threads that mix the sound and talk to the sound server.
#pragma once
#include <cstdint>
#include <string>

#include <AL/al.h>

// Points OpenAL Soft at the settings file (its period size, period count
// and mixer priority), unless ALSOFT_CONF already names one or the file is
// missing. Must run before the first OpenAL call.
void UseSoundOutputSettings(const std::string& path);

// While one lives, the calling thread runs at a real-time priority where the
// system allows it. Threads start with the scheduling of the thread that
// starts them, so the threads a sound device opened meanwhile keep that
// priority for the run; the calling thread gets its own back at the end.
class SoundThreadPriority {
 public:
  SoundThreadPriority();
  ~SoundThreadPriority();
  SoundThreadPriority(const SoundThreadPriority&) = delete;
  SoundThreadPriority& operator=(const SoundThreadPriority&) = delete;
  bool raised() const { return raised_; }

 private:
  bool raised_ = false;
  int policy_ = 0;
  int priority_ = 0;
};

// The sound device mixes only while something may sound. Called every tick:
// once no source has played for restAfterMs, the device of the current
// context is paused, and its mixing threads sleep. Setting a source playing
// (alSourcePlay, alSourcePlayv, routed here by the linker's --wrap) resumes
// it first, so the sound starts as it would have.
void RestSoundOutputWhenSilent(int restAfterMs = 1000);
// When RestSoundOutputWhenSilent has its next work, in milliseconds from
// now: 0 when every call has some (a source plays, the device is kept
// awake, the silence has not been timed yet), the silence left before the
// device rests, or -1 when no call has any (the device rests, there is no
// context, or its device cannot pause) until a sound is set playing.
int SoundOutputRestDueMs(int restAfterMs = 1000);
// The longest a wake waits for a resumed device's first mix.
constexpr int kSoundWakeBoundMs = 100;
// Resumes a rested device now. Every wake (this one and the one a source set
// playing makes) waits, at most kSoundWakeBoundMs, until the device has mixed once: a
// stream resumed with nothing in it makes the server play silence until the
// first mix comes and then rewrite what it already played, which not every
// output can, so a sound's first milliseconds could go unheard. A sound that
// must start at a set moment wakes the device ahead, so as not to wait.
void WakeSoundOutput();
// While awake is set (a screen that sounds on its ticks is shown), the
// device does not rest, and RestSoundOutputWhenSilent, at a tick's end
// where nothing is drawn, resumes one that rests without waiting for its
// first mix: a sound set playing in a later tick then finds it mixing (see
// SoundOutputWaking) and waits for nothing.
void KeepSoundOutputAwake(bool awake);
// True while a device resumed without waiting has not mixed since, within
// the wake's bound: a sound set playing now would wait for that mix. Waits
// for nothing (a resting device is no wake: see SoundOutputResting).
bool SoundOutputWaking();
// How many wakes (a sound set playing, WakeSoundOutput) have waited for a
// device's first mix in this process.
int64_t SoundOutputMixWaits();
// True while RestSoundOutputWhenSilent has the device paused.
bool SoundOutputResting();

// For the trace: the display dispatch notes each frame's start (on the
// steady clock and on the current device's clock, the time it has mixed,
// and how late its tick came), and a sound set playing during the frame is
// told against it, as "at T us, U us into its frame, its tick L ms late,
// device clock F ns at the frame, S ns now" (T on the steady clock). A sound
// set playing or stopped now starts or ends in the device's next mix, at S.
// NoteSoundStartForTrace reads the clocks just before a sound is set
// playing, allocating nothing, so that the play waits for no lock of the
// allocator; SoundStartAgainstFrame tells them once it plays.
// Nothing is read while tracing is off.
void NoteFrameStartForTrace(int tickLateMs);
void NoteSoundStartForTrace();
std::string SoundStartAgainstFrame();
// A step of the frame, noted with its time from the frame's start (k tells
// which of its kind, 0 for none); the last SoundStartAgainstFrame's frame
// is then told as "its thread ran C us of it, stood runnable R us, gave way
// V times, was put off N times; steps NAME [K] US ...", where C is the
// drawing thread's CPU time from the frame's start to the sound, R the time
// it waited for a processor (? where the system does not tell it), V how
// often it waited of its own (a lock, a sleep, a write) and N how often the
// system put it off for another thread.
void NoteFrameStepForTrace(const char* what, int k = 0);
std::string FrameStepsForTrace();
// "at T us, U us into its frame, its tick L ms late, device clock S ns now",
// for a sound stopped now.
std::string SoundStopTime();
// Where on the device clock a sound did start or stop, in ns. The clock
// read before a source is set playing or stopped is where the change takes
// effect only if the device mixes nothing in between, yet the mixer may mix
// a period while the calling thread waits for it or is put off. These read
// the device clock together with the source's own place in its buffer.
// SourceStartClockNs: for a source set playing, where it started; the
// device clock now when it does not play. PauseSourcesClockNs pauses the
// sources (to be stopped next, which sounds the same) and answers where
// the first of them stopped, or the device clock now when it no longer
// played. 0 without a context or the extensions.
int64_t SourceStartClockNs(ALuint source);
int64_t PauseSourcesClockNs(const ALuint* sources, int n);
