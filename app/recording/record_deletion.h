// Deletion of records by age and by kind under the storage card's export folder: daily SOE files
// export/SOE/YYYYMMDD.soe, daily statistics files export/Statistics/YYYYMMDD.pqs and COMTRADE sets
// in day folders export/COMTRADE/YYYYMMDD/ whose file names end in the event's date and time.
// Times are calendar seconds from local date and time fields, the system deciding on daylight
// saving.
#pragma once
#include <ctime>
#include <string>

// The modal warning box of the user interface; set by its owner. Without one the text goes to
// the error trace.
using WarningBoxPort = void (*)(const std::string& text);
void SetWarningBoxPort(WarningBoxPort port);

// Deletes the daily files of `folder` (ending with '/') created more than 31 days ago: names of
// 12 characters whose last four, in lower case, equal `extension` (".soe"). 1 when the folder
// could be listed, else 0.
int DelteBefore31daysSoeFile(const std::string& folder, const std::string& extension);
// The same with the limit given: files created before `limit` are deleted.
int DeleteDailyFilesCreatedBefore(const std::string& folder, const std::string& extension, time_t limit);
// Creation time of a file (its last-write time where the file system keeps none); 0 on failure.
int GetFileCreationTime(const std::string& path, time_t* time);

// Deletes the oldest record of the SOE, statistics or COMTRADE folders, kind 1: SOE first, then
// statistics, then COMTRADE; kind 2: statistics, SOE, COMTRADE; kind 3: COMTRADE, statistics,
// SOE; repeated until CheckDiskFreeSpace passes or nothing more is deleted. Other kinds delete
// nothing. Returns 0.
int FreeSpaceByKind(int kind);
// One pass each in the order of kind 1, 2 and 3; 1 when a record was deleted.
int DeleteOldestSoeFirst();
int DeleteOldestStatisticsFirst();
int DeleteOldestComtradeFirst();

int DeleteOldestSoeFile();         // export/SOE/, ".soe"
int DeleteOldestStatisticsFile();  // export/Statistics/, ".pqs"
// Deletes the daily file of `folder` with the smallest name; 1 when it was deleted.
int DeleteOldestDailyFile(const std::string& folder, const std::string& extension);
// Deletes the oldest set (.CFG, .DAT, .INF, .HDR) of the oldest day folder of export/COMTRADE/
// dated before now, or removes that day folder when it holds no .cfg file and is empty. 1 when
// something was deleted or removed.
int DeleteOldestComtradeRecord();

// Time of a COMTRADE file name ending in YYYYMMDD_HHMMSS_mmm before its first '.'; a name of
// fewer than 20 characters or five '_' is shown in the warning box. 1 on success.
int ParseComtradeFileTime(const std::string& name, time_t* time);
// Midnight of the day named YYYYMMDD; 1 on success.
int ParseDayFolderName(const std::string& name, time_t* time);
