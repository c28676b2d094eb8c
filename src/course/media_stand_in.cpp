#include "course/media_stand_in.h"

#include <AL/alut.h>

#include "platform/paths.h"
#include "shell/stop.h"

ALuint SampleBuffers[kSampleBufferCount] = {};
ALuint Sources[kSourceCount] = {};
int32_t OnsetTime[kPitchCurveRows] = {};
double OnsetFrequency[kPitchCurveRows] = {};
float OnsetStaffPosition[kPitchCurveRows] = {};
uint8_t SkipLessonIntro = 0;

namespace {
void CheckAl(int32_t stop) {
  if (alGetError() != AL_NO_ERROR) StopProgram(0, stop);
}
}  // namespace

bool LoadWavIntoBuffer(const std::string& path, ALuint buffer, int32_t failStop) {
  std::string name = ResolvePath(path);
  if (FileSize(name) <= 0) StopProgram(0, failStop);
  ALenum format = 0;
  void* data = nullptr;
  ALsizei size = 0;
  ALsizei frequency = 0;
  ALboolean loop = AL_FALSE;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  alutLoadWAVFile(reinterpret_cast<ALbyte*>(name.data()), &format, &data, &size, &frequency, &loop);
  if (data == nullptr || size <= 0 || frequency <= 0) {
    if (data != nullptr) alutUnloadWAV(format, data, size, frequency);
    alGetError();
    StopProgram(0, failStop);
  }
  CheckAl(4001);
  alBufferData(buffer, format, data, size, frequency);
  CheckAl(4002);
  alutUnloadWAV(format, data, size, frequency);
  CheckAl(4003);
#pragma GCC diagnostic pop
  return true;
}

void ResetSourceWithBuffer(ALuint& source, ALuint buffer) {
  alSourcei(source, AL_BUFFER, 0);
  CheckAl(4023);
  alSourcef(source, AL_PITCH, 1.0f);
  CheckAl(4024);
  alSourcef(source, AL_GAIN, 1.0f);
  CheckAl(4025);
  alSource3f(source, AL_POSITION, 0, 0, 0);
  CheckAl(4026);
  alSource3f(source, AL_VELOCITY, 0, 0, 0);
  CheckAl(4027);
  alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
  CheckAl(4028);
  alSourcei(source, AL_LOOPING, AL_FALSE);
  CheckAl(4029);
}
