// ADAPTER definitions: see ear_stand_in.h. Each group compiles only while its
// owner is missing from the build.
#include "lessons/ear/ear_stand_in.h"

#include <GL/gl.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <vector>

#include "gui/text.h"
#include "music/chord_player.h"
#include "shell/learner.h"
#include "shell/stop.h"

#if !__has_include("media/sound.h")
bool LoadOggIntoBuffer(const std::string& path, ALuint buffer, int32_t failStop) {
  OggVorbis_File file;
  if (ov_fopen(path.c_str(), &file) != 0) StopProgram(0, failStop);
  const vorbis_info* info = ov_info(&file, -1);
  const ALenum format = info->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
  const ALsizei rate = static_cast<ALsizei>(info->rate);
  std::vector<char> pcm;
  char chunk[8192];
  int section = 0;
  for (;;) {
    const long n = ov_read(&file, chunk, sizeof chunk, 0, 2, 1, &section);
    if (n < 0) {
      ov_clear(&file);
      StopProgram(0, failStop);
    }
    if (n == 0) break;
    if (pcm.size() + static_cast<size_t>(n) > 16000000) {
      ov_clear(&file);
      StopProgram(0, 4007);
    }
    pcm.insert(pcm.end(), chunk, chunk + n);
  }
  ov_clear(&file);
  alGetError();
  alBufferData(buffer, format, pcm.data(), static_cast<ALsizei>(pcm.size()), rate);
  if (alGetError() != AL_NO_ERROR) StopProgram(0, 4010);
  return true;
}

void PlayBufferOnSource(ALuint source, ALuint buffer) {
  alGetError();
  alSourceStop(source);
  alSourcei(source, AL_BUFFER, 0);
  alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
  alSourcef(source, AL_GAIN, 1.0f);
  alSourcePlay(source);
  if (alGetError() != AL_NO_ERROR) StopProgram(0, 4037);
}

void StopSource(ALuint source) { alSourceStop(source); }

void SetSourcePan(ALuint source, int32_t pan, float position[3]) {
  const double p = pan < -100 ? -100 : (pan > 100 ? 100 : pan);
  position[0] = static_cast<float>(pan * 1.5 / 100.0);
  position[1] = static_cast<float>(1.5 * std::sqrt(1.0 - (p / 100.0) * (p / 100.0)));
  alSourcefv(source, AL_POSITION, position);
  if (alGetError() != AL_NO_ERROR) StopProgram(0, 4031);
}
#endif

#ifdef EAR_STAND_IN_DRAWING
void DrawGrandStaffLines(int32_t x1, int32_t x2, int32_t barX) {
  glColor4f(0.0f, 0.0f, 0.0f, 0.6f);
  glBegin(GL_LINES);
  for (int32_t k = 0; k < 5; ++k) {
    for (int32_t base : {380, 500}) {
      glVertex3f(static_cast<float>(x1), static_cast<float>(base + 20 * k), -6.0f);
      glVertex3f(static_cast<float>(x2), static_cast<float>(base + 20 * k), -6.0f);
    }
  }
  if (barX != 0) {
    glVertex3f(static_cast<float>(barX), 380.0f, -6.0f);
    glVertex3f(static_cast<float>(barX), 580.0f, -6.0f);
  }
  glEnd();
}
void DrawStaffClefs(int32_t) {}
void DrawStaffKeySignature(int32_t) {}
void DrawSoundingIcon(int32_t) {}
void DrawVoicesOnStaff(bool, int32_t, int32_t, int32_t, int32_t) {}
void DrawVoiceStepConnector(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
bool IsPlainIntervalSpelling(int32_t, VoiceRecord, VoiceRecord) { return true; }
void DrawNoteInfoPanel(int32_t, bool, uint8_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t&,
                       int32_t&, int32_t&, int32_t&, int32_t&, int32_t&, int32_t&, int32_t&, int32_t&, int32_t&) {}
void DrawPointsToEarn() {
  glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
  DrawBitmapText(2, "Points to earn", 930, 600);
  DrawLargeText(2, std::to_string(PointsToEarn), 990, 570);
}
void UpdatePlayedVoiceCount() {
  PlayedVoiceCount = 0;
  for (int32_t v = 4; v >= 1; --v)
    if (PlayedVoices[v].Active) {
      PlayedVoiceCount = v;
      break;
    }
}
#endif

#ifdef EAR_STAND_IN_SINGING_CELLS
int32_t TextFont = 2;
int32_t SongBlockCounter = 0;
int32_t SongTimeMs = 0;
int32_t ScoreViewTime = 0;
int32_t ScoreScrollOrigin = 0;
int32_t SongStartTime = 0;
#endif
int32_t NoteTrackIndex = 0;
int32_t ChordTrackIndex = 0;
int32_t CountTrackIndex = 0;
int32_t AccompanimentOffset = 0;
