/*
 * Moves container details between a plain info struct and the elements of a record's main
 * collection. SetInfo builds the elements, UpdateInfo changes four that already exist, and GetInfo
 * and GetCompression read some of them back. All four return false when the record has no main
 * collection, so one has to be set beforehand. Texts pass through fixed 256-character fields and
 * are cut to 255 characters in both directions.
 */
#include "RecordContainer.h"

#include <algorithm>
#include <cstring>

#include "Log.h"
#include "pqdif.h"

bool IsUnsetText(const char* text) { return std::strcmp(text, kPqdifUnsetText) == 0; }

void CopyText(char (&field)[256], const std::string& text) {
  // Leaves room for the terminator: a text of 300 characters gives n = 255 and a zero in the last
  // place, one of 5 puts the zero at field[5].
  const size_t n = std::min<size_t>(text.size(), 255);
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

namespace {
// The text of a 256-character field, bounded even when the caller left no terminator.
std::string FieldText(const char (&field)[256]) { return std::string(field, strnlen(field, 255)); }
}  // namespace

// Stops at the first text or version vector that can't be stored, leaving the elements set before
// it in the collection. Results of the scalar setters are not checked.
bool PQDIF_R_Container::SetInfo(const PQDIFContainerInfo* info) {
  PQDIF_E_Collection* main = m_Record.GetMainCollection();
  if (!main) return false;
  if (!main->SetVectorUINT4(tagVersionInfo, info->version, 4, true)) {
    PqdifLog("PQDIF_R_Container::SetInfo --> SetVectorUINT4 Return Failed!\r\n");
    return false;
  }
  // An unset file name or title is skipped and its tag is not written; the language has no such
  // test and is stored whatever it holds.
  if (!IsUnsetText(FieldText(info->fileName).c_str()) &&
      !main->SetVectorString(tagFileName, FieldText(info->fileName), true)) {
    PqdifLog("PQDIF_R_Container::SetInfo --> SetVectorString 1 Failed!\r\n");
    return false;
  }
  main->SetScalarTimeStamp(tagCreation, info->creation, true);
  if (!main->SetVectorString(tagLanguage, FieldText(info->language), true)) {
    PqdifLog("PQDIF_R_Container::SetInfo --> SetVectorString 2 Failed!\r\n");
    return false;
  }
  if (!IsUnsetText(FieldText(info->title).c_str()) && !main->SetVectorString(tagTitle, FieldText(info->title), true)) {
    PqdifLog("PQDIF_R_Container::SetInfo --> SetVectorString 3 Failed!\r\n");
    return false;
  }
  main->SetScalarTimeStamp(tagLastSaved, info->lastSaved, true);
  // A count of zero adds no element. UpdateInfo and GetInfo both look for this tag and return
  // false when it is absent.
  if (info->timesSaved != 0) main->SetScalarUINT4(tagTimesSaved, info->timesSaved, true);
  main->SetScalarUINT4(tagCompressionAlgorithmID, info->compressionAlgorithm, true);
  main->SetScalarUINT4(tagCompressionStyleID, info->compressionStyle, true);
  return true;
}

// Changes language, creation, last saved and times saved in that order, and creates nothing. A
// missing element ends the call, but the values changed before it stay changed.
bool PQDIF_R_Container::UpdateInfo(const PQDIFContainerInfo* info) {
  PQDIF_E_Collection* main = m_Record.GetMainCollection();
  if (!main) return false;
  PQDIF_E_Vector* language = m_Record.FindVectorInCollection(main, tagLanguage);
  if (!language) return false;
  language->SetValues(FieldText(info->language));
  PQDIF_E_Scalar* creation = m_Record.FindScalarInCollection(main, tagCreation);
  if (!creation) return false;
  creation->SetValueTimeStamp(info->creation);
  PQDIF_E_Scalar* lastSaved = m_Record.FindScalarInCollection(main, tagLastSaved);
  if (!lastSaved) return false;
  lastSaved->SetValueTimeStamp(info->lastSaved);
  PQDIF_E_Scalar* timesSaved = m_Record.FindScalarInCollection(main, tagTimesSaved);
  if (!timesSaved) return false;
  return timesSaved->SetValueUINT4(info->timesSaved);
}

// Fills the language, both times, the save count and the compression algorithm; the other fields
// of info keep what the caller had there. A missing element gives false, with earlier fields
// already filled.
bool PQDIF_R_Container::GetInfo(PQDIFContainerInfo* info) {
  PQDIF_E_Collection* main = m_Record.GetMainCollection();
  if (!main) return false;
  PQDIF_E_Vector* language = m_Record.FindVectorInCollection(main, tagLanguage);
  if (!language) return false;
  std::string text;
  if (language->GetValues(&text)) CopyText(info->language, text);
  // Pairs each tag with its destination, so one loop does the lookup and the missing-element test
  // for both times.
  const struct {
    const GUID& tag;
    TIMESTAMPPQDIF* out;
  } times[] = {{tagCreation, &info->creation}, {tagLastSaved, &info->lastSaved}};
  for (const auto& t : times) {
    PQDIF_E_Scalar* s = m_Record.FindScalarInCollection(main, t.tag);
    if (!s) return false;
    s->GetValueTimeStamp(t.out);
  }
  const struct {
    const GUID& tag;
    UINT4* out;
  } uints[] = {{tagTimesSaved, &info->timesSaved}, {tagCompressionAlgorithmID, &info->compressionAlgorithm}};
  for (const auto& u : uints) {
    PQDIF_E_Scalar* s = m_Record.FindScalarInCollection(main, u.tag);
    if (!s) return false;
    s->GetValueUINT4(u.out);
  }
  return true;
}

// Answers only for a record whose header tag is tagContainer. The style is handed out before the
// algorithm is looked up, so it may be set even when the result is false.
bool PQDIF_R_Container::GetCompression(UINT4* style, UINT4* algorithm) {
  GUID tag{};
  m_Record.GetTag(&tag);
  PQDIF_E_Collection* main = m_Record.GetMainCollection();
  if (!IsGuidEqual(tag, tagContainer) || !main) return false;
  // Raw value buffer shared by both lookups; only its first four bytes are copied out, matching
  // the requested four-byte unsigned type.
  uint8_t value[16] = {};
  if (!m_Record.GetScalarValueInCollection(main, tagCompressionStyleID, ID_PHYS_TYPE_UNS_INTEGER4, value)) return false;
  std::memcpy(style, value, sizeof *style);
  if (!m_Record.GetScalarValueInCollection(main, tagCompressionAlgorithmID, ID_PHYS_TYPE_UNS_INTEGER4, value))
    return false;
  std::memcpy(algorithm, value, sizeof *algorithm);
  return true;
}
