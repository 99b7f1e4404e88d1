/* zebconv: the conversion engine's exported interface.
 *
 * Eleven entry points with plain C names: the ten of the first version and
 * ConvertEx, which takes its options in a structure of its own. Every
 * argument is an integer or a pointer; texts the engine returns stay the
 * engine's and must be copied, texts the caller passes stay the caller's.
 * Records cross as the fixed little-endian layouts below, in arrays the
 * caller owns and sizes for ZEB_MAX_FORMATS rows. */
#ifndef ZEBCONV_H
#define ZEBCONV_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#  if defined(ZEBCONV_BUILDING)
#    define ZEBCONV_API __declspec(dllexport)
#  else
#    define ZEBCONV_API __declspec(dllimport)
#  endif
#else
#  define ZEBCONV_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
  ZEB_MAX_FORMATS = 20,   /* rows of the format table */
  ZEB_SPEC_SLOTS = 6,     /* message field slots per row; slot 0 holds the count */
  ZEB_NAME_WIDTH = 30,
  ZEB_SUBFIELD_WIDTH = 6,
  ZEB_SPEC_TEXT_WIDTH = 24
};

/* One MARC format: 48 bytes. Texts are NUL-padded and may fill their field
 * with no terminator. */
typedef struct FormatEntry {
  char name[ZEB_NAME_WIDTH];
  int16_t issnTag;
  char issnSubfields[ZEB_SUBFIELD_WIDTH];
  int16_t titleTag;
  char titleSubfields[ZEB_SUBFIELD_WIDTH];
  int16_t holdingsLink; /* not 0: holdings come in separate records with a 004 */
} FormatEntry;

/* One message field slot: 26 bytes. The text is NUL-terminated (at most 23
 * characters): subfield codes, each optionally followed by '*'. */
typedef struct MessageFieldSpec {
  int16_t tag;
  char text[ZEB_SPEC_TEXT_WIDTH];
} MessageFieldSpec;

/* Receives every message of a run: the composed text (valid during the call
 * only) and the user value given to OutputToScreen. The result is ignored. */
typedef int32_t (*ProgressCallback)(const char* text, intptr_t userValue);

/* Runs one MARC-to-ASCII conversion with default options: format row `type`
 * (its low 16 bits; the other bits are ignored), the three files (logPath may
 * be null: no log) and the intervening count as decimal text. Always answers
 * 1; the outcome is told through the registered callback. */
ZEBCONV_API int32_t Convert(int32_t type, const char* inputPath, const char* outputPath,
                            const char* logPath, const char* interveningText);

/* Bits of ConvertOptions.flags. */
enum {
  /* Go on past a damaged record (a length field that is not five digits, or
   * a length that does not end on the record's terminator), and past bytes
   * between records that start no record: each is reported, counted and
   * skipped, instead of stopping the run. */
  ZEB_CONVERT_RECOVER = 0x1
};

/* Everything one conversion is asked to do. Set every field you do not use
 * to 0 and `size` to sizeof(ConvertOptions) as your header declares it (for
 * example `ConvertOptions o = {0}; o.size = sizeof o;`): later versions only
 * add fields at the end, and the engine reads only the fields that `size`
 * covers, taking the defaults (0, null) for the others, so a program built
 * against an older header keeps working. A field added later has 0 or null
 * as its default. */
typedef struct ConvertOptions {
  uint32_t size;               /* bytes of this structure the caller fills */
  int32_t type;                /* format row; its low 16 bits are used */
  const char* inputPath;       /* the file of MARC records (UTF-8) */
  const char* outputPath;      /* the text file to make (UTF-8) */
  const char* logPath;         /* the log file to make, or null for none */
  const char* interveningText; /* characters to skip after each record, as decimal text; null: 0 */
  uint32_t flags;              /* ZEB_CONVERT_ bits; a bit this engine does not know is refused */
  uint32_t reserved;           /* 0; keeps the first version free of padding on every platform */
  uint32_t charset;            /* ZEB_CHARSET_ value: the characters written; 0 as the records have them */
  uint32_t reserved2;          /* 0; keeps the second version free of padding on every platform */
  /* Holdings records in a file of their own (UTF-8), each joined to the
   * bibliographic record of inputPath whose 001 has the text of its 004;
   * null or empty: the holdings stand among the records of inputPath. The
   * format's holdings must come before or after their record. */
  const char* holdingsPath;
  /* Not null: the run stops at the next record once the value it points to is not 0
   * ("Conversion cancelled"); written by another thread or a signal handler. */
  const volatile int32_t* cancel;
} ConvertOptions;

/* Values of ConvertOptions.charset: the characters the output's titles and
 * statements, and the record text the log shows, are written in. */
enum {
  ZEB_CHARSET_AS_READ = 0, /* the records' own bytes, unchanged */
  ZEB_CHARSET_UTF8 = 1,    /* UTF-8 in normalization form C: MARC-8 decoded, UTF-8 checked */
  ZEB_CHARSET_CP1252 = 2   /* the Windows code page 1252; a character it lacks becomes '?' */
};

/* The size of the first version: ConvertEx refuses anything smaller. */
#define ZEB_CONVERT_OPTIONS_SIZE_V1 (offsetof(ConvertOptions, reserved) + sizeof(uint32_t))

/* Runs one MARC-to-ASCII conversion as `options` ask. Always answers 1, as
 * Convert does; a null `options`, a `size` below ZEB_CONVERT_OPTIONS_SIZE_V1, a
 * `size` below sizeof(ConvertOptions) that is not the size of one of its
 * versions (it would end inside a field), or an unknown flag or charset gives a
 * message through the registered callback and runs nothing. */
ZEBCONV_API int32_t ConvertEx(const ConvertOptions* options);

/* Results of GenerateTORVAFiles besides 0 (every step of hdm.bat succeeded), 117 (no Perl:
 * no key, or no bin\perl.exe where it leads) and 119 (hdm.bat could not be written, or
 * never started). Each comes with a message, through the registered callback, that names
 * the step, the text, the Perl program looked for, or why the batch file did not start. */
enum {
  ZEB_GENERATE_STEP_FAILED = 140, /* hdm.bat ran and stopped at a step that failed, or was ended early */
  ZEB_GENERATE_TEXT_REFUSED = 141 /* a name or text can't reach the scripts unchanged here; nothing written */
};

/* Writes hdm.bat beside the library (where that folder can't be written, into
 * the user's own folder) and runs it: 0, 117, 119, or one of the values above. */
ZEBCONV_API int32_t GenerateTORVAFiles(const char* inputPath, const char* outputDirectory,
                                       const char* fixupList, const char* filterScript,
                                       const char* overrideMessage, const char* precedingMessage,
                                       const char* delimiter);

ZEBCONV_API const char* GetFilterScriptName(void);

/* rows: room for ZEB_MAX_FORMATS entries. Answers the row count. */
ZEBCONV_API int32_t GetKnownTypes(FormatEntry* rows);

/* specs: room for ZEB_MAX_FORMATS x ZEB_SPEC_SLOTS slots; slot 0 of each row is left alone. */
ZEBCONV_API int32_t GetMessageDetails(MessageFieldSpec* specs);

ZEBCONV_API int32_t GetNextIndex(void);

ZEBCONV_API const char* GetOverrideMessageText(void);
ZEBCONV_API const char* GetPrecedingMessageText(void);

/* Registers the receiver of all later messages (null: standard output). Answers the callback. */
ZEBCONV_API intptr_t OutputToScreen(intptr_t userValue, ProgressCallback callback);

/* Stores one row (index < count replaces, index == count adds) and rewrites holdings.dat.
 * Answers 1 when stored, 0 when the table is full or the file could not be written. */
ZEBCONV_API int32_t SaveFormat(int32_t index, const FormatEntry* entry, const MessageFieldSpec* specs);

#ifdef __cplusplus
} /* extern "C" */

#include <bit>
#include <cstddef>
static_assert(sizeof(FormatEntry) == 48);
static_assert(offsetof(FormatEntry, issnTag) == 30);
static_assert(offsetof(FormatEntry, issnSubfields) == 32);
static_assert(offsetof(FormatEntry, titleTag) == 38);
static_assert(offsetof(FormatEntry, titleSubfields) == 40);
static_assert(offsetof(FormatEntry, holdingsLink) == 46);
static_assert(sizeof(MessageFieldSpec) == 26);
static_assert(offsetof(MessageFieldSpec, text) == 2);
static_assert(sizeof(MessageFieldSpec) * ZEB_SPEC_SLOTS == 156);
static_assert(offsetof(ConvertOptions, type) == 4);
static_assert(offsetof(ConvertOptions, inputPath) == 8);
// The first version ends without padding on every platform, so that no field
// added later can fall where an older caller left padding bytes unset.
static_assert(ZEB_CONVERT_OPTIONS_SIZE_V1 % alignof(const char*) == 0);
static_assert(sizeof(ConvertOptions) == ZEB_CONVERT_OPTIONS_SIZE_V1 + 8 + 2 * sizeof(const char*));
// A field added after the second version's lies where no earlier caller
// left padding: the second version ends on a pointer's alignment too.
static_assert(offsetof(ConvertOptions, holdingsPath) == ZEB_CONVERT_OPTIONS_SIZE_V1 + 8);
// The fourth version's stop request follows the third's holdings path directly.
static_assert(offsetof(ConvertOptions, cancel) == offsetof(ConvertOptions, holdingsPath) + sizeof(const char*));
static_assert(std::endian::native == std::endian::little, "the record layouts are little-endian");
#else
_Static_assert(sizeof(FormatEntry) == 48, "FormatEntry is 48 bytes");
_Static_assert(sizeof(MessageFieldSpec) == 26, "MessageFieldSpec is 26 bytes");
#endif

#endif /* ZEBCONV_H */
