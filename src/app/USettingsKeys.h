/*
 * Ties each setting's section, key and default together in a compile-time constant, whose struct
 * type selects the matching read or write overload of TSettings. Changing a section or key string
 * orphans the value already in users' files: the lookup no longer finds it and the default
 * applies.
 */
#pragma once

// Every section, key and default of the settings file, in one place.

namespace quillmark {

struct TBoolSetting {
    const char* section;
    const char* key;
    bool def;
};
struct TIntSetting {
    const char* section;
    const char* key;
    int def;
};
struct TStringSetting {
    const char* section;
    const char* key;
    const char* def;
};

namespace settings {

// Uses the ";"-separated, double-quoted form of ReadDelimited. The first literal must end in ";"
// because the compiler joins the two, and without it "from" and "group by" would have no separator
// between them.
inline constexpr char DefaultKeyWords[] =
    "\"between\";\"count(*)\";\"delete from\";\"desc\";\"distinct\";\"exists\";\"from\";"
    "\"group by\";\"having\";\"order by\";\"select\";\"union\";\"where\";\"update\"";

inline constexpr TBoolSetting LoadTableTree{"Options", "LoadTableTree", true};
inline constexpr TBoolSetting ShowSystemTables{"Options", "ShowSystemTables", false};
inline constexpr TBoolSetting DeleteQuote{"Options", "DeleteQuote", false};
inline constexpr TStringSetting Quote{"Options", "Quote", ""};
inline constexpr TBoolSetting ReadOnlyDataTab{"Options", "ReadOnlyDataTab", false};
inline constexpr TStringSetting KeyWords{"Options", "KeyWords", DefaultKeyWords};
inline constexpr TStringSetting QueryDir{"Options", "QueryDir", ""};
inline constexpr TStringSetting ResDir{"Options", "ResDir", ""};

inline constexpr TIntSetting TreeViewWidth{"States", "TreeViewWidth", 257};
inline constexpr TIntSetting DataMemoViewHeight{"States", "DataMemoViewHeight", 89};
inline constexpr TBoolSetting ShowDataMemoView{"States", "ShowDataMemoView", false};
inline constexpr TIntSetting QueryEditorHeight{"States", "QueryEditorHeight", 193};
inline constexpr TIntSetting QueryKeyWordsWidth{"States", "QueryKeyWordsWidth", 121};
inline constexpr TIntSetting QueryMemoViewHeight{"States", "QueryMemoViewHeight", 65};
inline constexpr TBoolSetting ShowQueryMemoView{"States", "ShowQueryMemoView", false};
inline constexpr TBoolSetting ShowQueryKeyWords{"States", "ShowQueryKeyWords", false};

inline constexpr TStringSetting LoginAlias{"Login", "Alias", ""};

// Patterns/0 to Patterns/9, newest first.
inline constexpr char PatternsSection[] = "Patterns";
// The keys are the numbers 0 to PatternCount - 1, so a smaller count leaves the higher keys in
// existing files unused.
inline constexpr int PatternCount = 10;
// Shares its section with the numbered patterns, so erasing the whole section to clear the list
// would drop this option too.
inline constexpr TBoolSetting PatternsClearTree{"Patterns", "ClearTree", true};

inline constexpr char EditorFont[] = "EditorFont";
inline constexpr char DataFont[] = "DataFont";

} // namespace settings
} // namespace quillmark
