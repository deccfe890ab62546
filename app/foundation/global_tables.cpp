#include "foundation/global_tables.h"

std::string g_UploadStatusText;
