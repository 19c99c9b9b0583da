#pragma once
#define IDI_SKYTENDER 100
#define IDS_APP_TITLE 101
