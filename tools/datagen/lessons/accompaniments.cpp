// A learner's first entry into a lesson would otherwise load the General
// MIDI SoundFont (seconds of work) to render the accompaniment; rendered here
// by the same routines, the lesson loader finds the file and only reads it.
// A tempo or key the learner chooses later is still rendered by the program.
#include "lessons/accompaniments.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "singing/lesson_loader.h"
#include "music/lesson_tables.h"
#include "music/song_events.h"
#include "platform/media_layer.h"
#include "core/learner.h"
#include "app/startup.h"
#include "media/aiff_to_wav.h"
#include "media/media_export.h"
#include "media/midi_convert.h"

bool RenderLessonAccompaniments(const datagen::BuildContext& ctx) {
  if (FindSoundFont().empty()) {
    std::fprintf(stderr, "lessons: no General MIDI SoundFont to render the accompaniments with\n");
    return false;
  }
  char folderTemplate[] = "/tmp/sonoptra-data-XXXXXX";
  if (::mkdtemp(folderTemplate) == nullptr) return false;
  const std::string work = std::string(folderTemplate) + "/";
  DataFolder = ctx.out;
  bool ok = true;
  for (int32_t lesson = 1; lesson <= kLessonCount && ok; ++lesson) {
    const std::string folder = LessonFolderNames[lesson];
    const std::string midi = ctx.out + folder + "/Accompaniment.mid";
    if (::access(midi.c_str(), R_OK) != 0) continue;  // the chord explorer plays none
    // The tempo and beat length as the loader reads them from the notes.
    CurrentLesson = lesson;
    LoadLessonFiles();
    SetMidiTransposeAndTempo(0, MsPerBeat);
    ConvertMidiFile(midi, work + "ConvAccompaniment.mid");
    RunQtExport(work + "ConvAccompaniment.mid", work + "Accompaniment.aif");
    ConvertAiffToWav(work + "Accompaniment.aif", work + "Accompaniment.wav");
    const std::string cached = AccompanimentWavName(folder, LessonOptionsCells.Tempo);
    const std::string name = cached.substr(cached.find_last_of('\\') + 1);
    std::string wav;
    ok = datagen::ReadWholeFile(work + "Accompaniment.wav", wav) &&
         datagen::WriteWholeFile(ctx.out + folder + "/" + name, wav);
  }
  CurrentLesson = 0;
  ReleaseAccompanimentSynth();
  for (const char* f : {"ConvAccompaniment.mid", "Accompaniment.aif", "Accompaniment.wav"})
    std::remove((work + f).c_str());
  ::rmdir(folderTemplate);
  return ok;
}
