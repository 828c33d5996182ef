// The program file's resources as Windows loads them: every menu command under
// its popup with its caption, the accelerator keys, the icon sizes and the
// embedded image archive that the skinned dialogs and the markers read.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "resources/resource.h"

namespace {

#if LM_BITS == 64
// The 32-bit and 64-bit programs differ in just these two captions, so the command table below
// takes them from macros and stays a single list for both builds.
#define LST_GENERATOR_CAPTION "LST File Generator"
#define ABOUT_CAPTION "Lumasight LM64 について"
#else
#define LST_GENERATOR_CAPTION "LST Generator"
#define ABOUT_CAPTION "Lumasight LM32 について"
#endif

// One row of the table that the loaded menu is compared with. The id is the key of the lookup, so
// it may occur only once here: a second row with the same id would make the row count exceed the
// number of distinct ids in the menu.
struct ExpectedCommand {
    UINT id;
    // Popup captions from the menu bar inwards, joined with " > " exactly as collectCommands joins
    // them. A command directly in a menu bar popup has that popup's caption alone, without a
    // separator.
    const char* path;
    // Compared byte for byte with text fetched through the ANSI menu calls, so these literals have
    // to be compiled in the code page that the test process runs with.
    const char* caption;
};

// Every command item in menu order: id, popup path, caption before the tab.
const ExpectedCommand EXPECTED_COMMANDS[] = {
    {40352, "ファイル", "新規作成"},
    {40037, "ファイル > 開く", "画像"},
    {40390, "ファイル > 開く", "前のファイル (最初)"},
    {40124, "ファイル > 開く", "前のファイル"},
    {40123, "ファイル > 開く", "次のファイル"},
    {40391, "ファイル > 開く", "次のファイル (最後)"},
    {40439, "ファイル > 開く > [ ファイル送り ]", "ループしない"},
    {40440, "ファイル > 開く > [ ファイル送り ]", "ループする"},
    {40003, "ファイル", "閉じる"},
    {40222, "ファイル", "すべて閉じる"},
    {40002, "ファイル", "保存"},
    {40035, "ファイル", "別名で保存"},
    {40244, "ファイル > ファイル操作", "削除 (ごみ箱に移動)"},
    {40245, "ファイル > ファイル操作", "削除"},
    {40246, "ファイル > ファイル操作", "名前の変更"},
    {40247, "ファイル > ファイル操作", "フォルダーへコピー"},
    {40248, "ファイル > ファイル操作", "フォルダーへ移動"},
    {40388, "ファイル > ファイル操作", "プロパティ"},
    {40036, "ファイル > 情報", "ファイル情報"},
    {40198, "ファイル > 情報", "撮影情報"},
    {40583, "ファイル", "バッチ処理"},
    {40631, "ファイル", "終了"},
    {40230, "編集", "画像解像度"},
    {40229, "編集", "キャンバス サイズ"},
    {40629, "編集", "切り抜き"},
    {40540, "編集", "トリミング"},
    {40157, "編集 > キャンバスの回転", "左に 90 度"},
    {40234, "編集 > キャンバスの回転", "180 度"},
    {40159, "編集 > キャンバスの回転", "右に 90 度"},
    {40396, "編集 > キャンバスの回転", "角度を指定"},
    {40283, "編集 > キャンバスの回転", "左右に反転"},
    {40284, "編集 > キャンバスの回転", "上下に反転"},
    {40350, "編集 > キャンバスの回転 > [ 自動回転 ]", "何もしない"},
    {40351, "編集 > キャンバスの回転 > [ 自動回転 ]", "撮影情報に合わせる"},
    {40603, "編集 > 結合と分割", "結合"},
    {40361, "編集 > 結合と分割", "分割"},
    {40240, "編集 > αチャンネル操作", "新規作成"},
    {40241, "編集 > αチャンネル操作", "削除"},
    {40596, "編集 > αチャンネル操作", "インポート"},
    {40242, "編集 > αチャンネル操作", "RGB チャンネルと入れ替え"},
    {40243, "編集 > αチャンネル操作", "階調の反転"},
    {40623, "編集", "ロスレス回転"},
    {40448, "編集 > 色調補正", "明るさ"},
    {40449, "編集 > 色調補正", "コントラスト"},
    {40451, "編集 > 色調補正", "色相・彩度・明度"},
    {40560, "編集 > 色調補正", "シャープネス"},
    {40452, "編集 > 色調補正", "ガンマ"},
    {40453, "編集 > 色調補正", "カラー バランス"},
    {40442, "編集 > 色調補正", "グレー スケール"},
    {40443, "編集 > 色調補正", "階調の反転"},
    {40533, "編集 > 色調補正", "2 階調化"},
    {40633, "編集 > 色調補正", "ポスタリゼーション"},
    {40563, "編集 > 色調補正", "ヒストグラム平均化"},
    {40444, "編集 > 色調補正", "セピア調"},
    {40559, "編集 > 色調補正", "トーン マッピング"},
    {40508, "編集 > 変形", "置換マッピング"},
    {40489, "編集 > 変形", "レンズ"},
    {40487, "編集 > 変形", "極座標"},
    {40632, "編集 > 変形", "ラスター"},
    {40445, "編集 > 特殊効果", "塗りつぶし"},
    {40564, "編集 > 特殊効果", "縁取り"},
    {40491, "編集 > 特殊効果", "ぼかし"},
    {40446, "編集 > 特殊効果", "モザイク"},
    {40478, "編集 > 特殊効果", "ノイズ"},
    {40565, "編集 > 特殊効果", "エッジ検出"},
    {40558, "編集 > 特殊効果", "フィルター"},
    {40493, "編集 > 合成", "半透明"},
    {40495, "編集 > 合成", "半透明 (加算)"},
    {40566, "編集 > 合成", "半透明 (減算)"},
    {40531, "編集 > 合成", "αチャンネル"},
    {40527, "編集 > 合成", "αチャンネル (加算)"},
    {40567, "編集 > 合成", "αチャンネル (減算)"},
    {40529, "編集 > 合成", "αチャンネル (コピー)"},
    {40646, "編集 > 合成", "αチャンネル (階調の反転)"},
    {40602, "編集 > 合成", "αチャンネル (回転)"},
    {40530, "編集 > 合成", "αチャンネル (ラスター)"},
    {40627, "編集 > 合成", "カラー キー"},
    {40430, "編集 > クリップボード", "カット"},
    {40425, "編集 > クリップボード", "コピー"},
    {40433, "編集 > クリップボード", "ペースト"},
    {40610, "編集 > クリップボード > [ 右クリック ]", "X, Y"},
    {40614, "編集 > クリップボード > [ 右クリック ]", "R, G, B (10 進数)"},
    {40613, "編集 > クリップボード > [ 右クリック ]", "R, G, B (16 進数)"},
    {40553, "編集", "元に戻す"},
    {40203, "表示 > OSD", "FPS"},
    {40336, "表示 > OSD", "カーソル情報"},
    {40568, "表示 > OSD", "PiP"},
    {40503, "表示 > OSD > [ PiP の表示内容 ]", "全体を表示"},
    {40537, "表示 > OSD > [ PiP の表示内容 ]", "カーソル位置を表示"},
    {40570, "表示 > OSD", "ヒストグラム"},
    {40218, "表示 > OSD", "ファイル情報"},
    {40202, "表示 > OSD", "撮影情報"},
    {40356, "表示 > マーカー", "設定"},
    {40357, "表示 > マーカー", "すべて解除"},
    {40639, "表示", "顔ナビゲーション"},
    {40325, "表示", "グリッド"},
    {40403, "表示", "ハイパー リスト"},
    {40249, "表示 > チャンネル", "RGB"},
    {40251, "表示 > チャンネル", "α"},
    {40572, "表示 > チャンネル", "表示 - R"},
    {40573, "表示 > チャンネル", "表示 - G"},
    {40574, "表示 > チャンネル", "表示 - B"},
    {40252, "表示 > チャンネル > [ 初期選択 ]", "RGB"},
    {40253, "表示 > チャンネル > [ 初期選択 ]", "α"},
    {40470, "表示 > 背景", "塗りつぶし"},
    {40471, "表示 > 背景", "画像"},
    {40634, "表示 > 背景", "[ 設定 ]"},
    {40458, "表示 > ウィンドウ", "フル スクリーン表示"},
    {40339, "表示 > ウィンドウ", "常に手前に表示"},
    {40621, "表示 > ウィンドウ", "最新の情報に更新"},
    {40524, "表示 > ウィンドウ > [ 基準位置 ]", "ウィンドウの左上"},
    {40525, "表示 > ウィンドウ > [ 基準位置 ]", "ウィンドウの中央"},
    {40483, "表示 > ウィンドウ > [ 表示位置の補正 ]", "何もしない"},
    {40485, "表示 > ウィンドウ > [ 表示位置の補正 ]", "画面内に補正する"},
    {40256, "表示 > 拡大・縮小", "拡大"},
    {40343, "表示 > 拡大・縮小", "拡大 (少し)"},
    {40371, "表示 > 拡大・縮小", "等倍"},
    {40344, "表示 > 拡大・縮小", "縮小 (少し)"},
    {40257, "表示 > 拡大・縮小", "縮小"},
    {40385, "表示 > 拡大・縮小", "拡大率を指定"},
    {40258, "表示 > 拡大・縮小 > [ アルゴリズム ]", "Type A / Nearest Neighbor"},
    {40259, "表示 > 拡大・縮小 > [ アルゴリズム ]", "Type B / Bi-Linear"},
    {40641, "表示 > 拡大・縮小 > [ アルゴリズム ]", "Type C / Bi-Cubic"},
    {40642, "表示 > 拡大・縮小 > [ アルゴリズム ]", "Type D / Lanczos2"},
    {40643, "表示 > 拡大・縮小 > [ アルゴリズム ]", "Type E / Lanczos3"},
    {40582, "表示 > 拡大・縮小 > [ 自動スケーリング ]", "ウィンドウより小さい画像"},
    {40581, "表示 > 拡大・縮小 > [ 自動スケーリング ]", "ウィンドウより大きい画像"},
    {40598, "表示 > 拡大・縮小 > [ 開いた時の拡大率 ]", "等倍"},
    {40600, "表示 > 拡大・縮小 > [ 開いた時の拡大率 ]", "前回の拡大率"},
    {40262, "オプション > 開発ツール", "Dummy File Generator"},
    {40263, "オプション > 開発ツール", "Falling Object Controller"},
    {40264, "オプション > 開発ツール", "File Pack Module"},
    {40265, "オプション > 開発ツール", "Font Convert Module"},
    {40640, "オプション > 開発ツール", "Path Generator"},
    {40266, "オプション > 開発ツール", "Script Compile Module"},
    {40648, "オプション > 開発ツール", LST_GENERATOR_CAPTION},
    {40624, "オプション > 外部アプリケーション", "画像編集ツール 1"},
    {40625, "オプション > 外部アプリケーション", "画像編集ツール 2"},
    {40626, "オプション > 外部アプリケーション", "バイナリー エディター"},
    {40334, "オプション > クロス プラットフォーム", "Mac 固有ファイルの削除"},
    {40064, "オプション", "モニターの調整"},
    {40584, "オプション > デジタル カメラ", "写真を転送"},
    {40585, "オプション > デジタル カメラ", "コンピューターから取り外す"},
    {40587, "オプション > デジタル カメラ > [ オート シンク ]", "OFF"},
    {40588, "オプション > デジタル カメラ > [ オート シンク ]", "ON"},
    {40589, "オプション > デジタル カメラ > [ 写真の転送方法 ]", "すべてコピー"},
    {40590, "オプション > デジタル カメラ > [ 写真の転送方法 ]", "すべて移動"},
    {40638, "オプション", "キー割り当て"},
    {40061, "オプション", "環境設定"},
    {40030, "ヘルプ", "マニュアル"},
    {40375, "ヘルプ", "ホームページ"},
    {40042, "ヘルプ", "プラグインについて"},
    {40591, "ヘルプ", ABOUT_CAPTION},
};

// One expected key binding. The test adds FVIRTKEY to the modifiers, which makes the key a
// virtual-key code: letters must be written in upper case and digits as characters. A lower-case
// 'n' is 0x6E, which as a virtual key is VK_DECIMAL and not the N key.
struct ExpectedKey {
    BYTE modifiers;
    WORD key;
    // The menu command that the key sends. Several rows may share one, as 40256 does for the plus
    // key of the number pad and the one of the main keyboard.
    WORD id;
};

// Every accelerator; the modifiers besides FVIRTKEY.
const ExpectedKey EXPECTED_KEYS[] = {
    {FCONTROL, 'N', 40352},
    {FCONTROL, 'O', 40037},
    {FCONTROL, VK_BACK, 40390},
    {0, VK_BACK, 40124},
    {0, VK_SPACE, 40123},
    {FCONTROL, VK_SPACE, 40391},
    {FCONTROL, 'W', 40003},
    {FCONTROL | FSHIFT, 'W', 40222},
    {FCONTROL, 'S', 40002},
    {FCONTROL | FSHIFT, 'S', 40035},
    {0, VK_DELETE, 40244},
    {FSHIFT, VK_DELETE, 40245},
    {0, VK_F2, 40246},
    {0, VK_F3, 40247},
    {FSHIFT, VK_F3, 40248},
    {FALT, VK_RETURN, 40388},
    {0, 'I', 40036},
    {FCONTROL, 'I', 40198},
    {FCONTROL, 'B', 40583},
    {0, VK_ESCAPE, 40631},
    {FCONTROL, 'R', 40230},
    {0, 'R', 40229},
    {FCONTROL, 'T', 40629},
    {0, 'T', 40540},
    {0, VK_DIVIDE, 40157},
    {0, VK_MULTIPLY, 40159},
    {0, 'F', 40283},
    {FCONTROL, 'F', 40284},
    {FCONTROL, 'D', 40603},
    {0, 'D', 40361},
    {FALT, 'N', 40240},
    {FALT, VK_DELETE, 40241},
    {FALT, 'L', 40596},
    {FALT, 'S', 40242},
    {FALT, 'I', 40243},
    {0, 'J', 40623},
    {0, 'A', 40531},
    {FCONTROL, 'X', 40430},
    {FCONTROL, 'C', 40425},
    {FCONTROL, 'V', 40433},
    {FCONTROL, 'Z', 40553},
    {0, VK_F11, 40203},
    {0, '5', 40336},
    {0, '6', 40568},
    {0, '7', 40570},
    {0, '8', 40218},
    {0, '9', 40202},
    {0, 'M', 40356},
    {FCONTROL, 'M', 40357},
    {0, 'G', 40325},
    {0, '1', 40249},
    {0, '4', 40251},
    {FCONTROL, '1', 40572},
    {FCONTROL, '2', 40573},
    {FCONTROL, '3', 40574},
    {FSHIFT, '1', 40252},
    {FSHIFT, '4', 40253},
    {0, VK_RETURN, 40458},
    {FSHIFT, VK_RETURN, 40339},
    {0, VK_F5, 40621},
    {FCONTROL, VK_ADD, 40256},
    {FCONTROL, VK_OEM_PLUS, 40256},
    {0, VK_ADD, 40343},
    {0, VK_OEM_PLUS, 40343},
    {0, '0', 40371},
    {0, VK_NUMPAD0, 40371},
    {0, VK_OEM_MINUS, 40344},
    {0, VK_SUBTRACT, 40344},
    {FCONTROL, VK_OEM_MINUS, 40257},
    {FCONTROL, VK_SUBTRACT, 40257},
    {FCONTROL, '0', 40385},
    {FCONTROL, VK_NUMPAD0, 40385},
    {0, VK_F6, 40624},
    {0, VK_F7, 40625},
    {0, VK_F8, 40626},
    {0, VK_F1, 40030},
};

// The program file loaded for its resources only.
class ProgramResources {
public:
    // Loading as a data file maps the program without running its entry point or resolving its
    // imports, which is all the resource calls need. A failed load leaves a null handle and throws
    // nothing, so each test asserts on module() before using it.
    ProgramResources() : module_(LoadLibraryExA(LM_PROGRAM_PATH, nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
    // Pointers got from LockResource lead into the mapped file and end with it. The tests declare
    // this object first, so it is destroyed after the locals that hold such pointers.
    ~ProgramResources() {
        if (module_) FreeLibrary(module_);
    }
    // The destructor frees the module, so a copy would release the same handle a second time.
    ProgramResources(const ProgramResources&) = delete;
    ProgramResources& operator=(const ProgramResources&) = delete;
    HMODULE module() const { return module_; }

private:
    HMODULE module_;
};

// What collectCommands keeps of one menu item, as strings of its own, so that the menu can be
// destroyed before the checks run.
struct MenuCommand {
    std::string path;
    std::string caption;
    // The item text after the tab, or empty when the text has no tab.
    std::string keyText;
};

// Walks the menu tree; counts ids that occur twice.
void collectCommands(HMENU menu, const std::string& path, std::map<UINT, MenuCommand>& commands,
                     int& repeatedIds) {
    // On failure the count is -1, so the loop below does not run and nothing is collected.
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        // Starts zeroed, so an item without text, such as a separator, reads as an empty string.
        char text[256] = {};
        GetMenuStringA(menu, i, text, sizeof text, MF_BYPOSITION);
        MENUITEMINFOA info = {};
        // The call rejects a structure whose size is not filled in.
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_FTYPE;
        // A fatal assertion can only stand in a function returning void, hence the output through
        // references. It leaves just the current level of the recursion; the callers go on with
        // their next item.
        ASSERT_TRUE(GetMenuItemInfoA(menu, i, TRUE, &info));
        // An item with a submenu is a popup: it adds its caption to the path and is not recorded
        // as a command itself.
        if (info.hSubMenu) {
            // The empty starting path gets no separator. From "" the popup "ファイル" gives "ファイル",
            // and "開く" inside it gives "ファイル > 開く".
            collectCommands(info.hSubMenu, path.empty() ? text : path + " > " + text, commands,
                            repeatedIds);
            continue;
        }
        // Separators are left out, as they would otherwise be stored as commands and upset both
        // the total and the count of repeated ids.
        if (info.fType & MFT_SEPARATOR) continue;
        std::string whole(text);
        // Splits at the first tab: "A\tB" becomes caption "A" and key text "B". Without a tab the
        // position is npos, and substr(0, npos) takes the whole text as the caption.
        size_t tab = whole.find('\t');
        MenuCommand command = {path, whole.substr(0, tab),
                               tab == std::string::npos ? std::string() : whole.substr(tab + 1)};
        // emplace keeps the entry already stored under an id, so the first item met wins and each
        // later one with the same id raises the counter.
        if (!commands.emplace(info.wID, command).second) ++repeatedIds;
    }
}

// Copies the accelerator table out of the resource. The entries are plain values, so they outlive
// the handle. A table that cannot be loaded comes back empty, and the test then reports each
// expected key as missing.
std::vector<ACCEL> loadAccelerators(HMODULE module) {
    std::vector<ACCEL> table;
    HACCEL accelerators = LoadAcceleratorsA(module, MAKEINTRESOURCEA(IDR_ACCEL));
    if (!accelerators) return table;
    // With a null buffer the call copies nothing and returns the number of entries, which sizes
    // the vector for the second call.
    int count = CopyAcceleratorTableA(accelerators, nullptr, 0);
    table.resize(count > 0 ? count : 0);
    if (count > 0) CopyAcceleratorTableA(accelerators, table.data(), count);
    DestroyAcceleratorTable(accelerators);
    return table;
}

// Compares by id, so the order of the items is not checked. The equal totals catch a command that
// the table does not list, while the loop names the ones that are missing, moved or renamed.
TEST(ProgramResources, MenuHoldsEveryCommandUnderItsPopupWithItsJapaneseCaption) {
    ProgramResources program;
    ASSERT_NE(program.module(), nullptr) << "cannot load " << LM_PROGRAM_PATH;
    HMENU menu = LoadMenuA(program.module(), MAKEINTRESOURCEA(IDR_MENU));
    ASSERT_NE(menu, nullptr);
    std::map<UINT, MenuCommand> commands;
    int repeatedIds = 0;
    collectCommands(menu, "", commands, repeatedIds);
    // The menu belongs to no window, so nothing else would free it. Destroying it takes its
    // submenus along.
    DestroyMenu(menu);

    EXPECT_EQ(repeatedIds, 0);
    EXPECT_EQ(commands.size(), sizeof EXPECTED_COMMANDS / sizeof EXPECTED_COMMANDS[0]);
    for (const ExpectedCommand& expected : EXPECTED_COMMANDS) {
        auto found = commands.find(expected.id);
        if (found == commands.end()) {
            ADD_FAILURE() << "menu command " << expected.id << " is missing";
            continue;
        }
        EXPECT_EQ(found->second.path, expected.path) << "command " << expected.id;
        EXPECT_EQ(found->second.caption, expected.caption) << "command " << expected.id;
    }
}

// Compares the accelerators with the table in both directions, then checks the menu text against
// the same table.
TEST(ProgramResources, AcceleratorsReachTheirCommandsAndTheMenuShowsTheirKeys) {
    ProgramResources program;
    ASSERT_NE(program.module(), nullptr) << "cannot load " << LM_PROGRAM_PATH;
    std::vector<ACCEL> table = loadAccelerators(program.module());

    using Key = std::tuple<int, int, int>;
    std::set<Key> actual;
    // Holds modifiers and key without the command, so that one key bound to two different commands
    // shows up. In the set of full triples those would be two distinct entries.
    std::set<std::pair<int, int>> keys;
    // Drops the other flag bits, such as FNOINVERT, which have no part in which keys are pressed
    // and would make equal bindings compare as different.
    const BYTE modifierBits = FVIRTKEY | FSHIFT | FCONTROL | FALT;
    for (const ACCEL& accel : table) {
        // Ctrl+N becomes (9, 78, 40352): FVIRTKEY 1 plus FCONTROL 8, the code of 'N', and the
        // command id. The expected set is built in the same form.
        actual.insert(Key(accel.fVirt & modifierBits, accel.key, accel.cmd));
        EXPECT_TRUE(keys.insert({accel.fVirt & modifierBits, accel.key}).second)
            << "key " << accel.key << " with modifiers " << int(accel.fVirt) << " is bound twice";
    }
    std::set<Key> expected;
    for (const ExpectedKey& key : EXPECTED_KEYS)
        expected.insert(Key(FVIRTKEY | key.modifiers, key.key, key.id));
    for (const Key& key : expected)
        EXPECT_TRUE(actual.count(key)) << "no accelerator: modifiers " << std::get<0>(key)
                                       << ", key " << std::get<1>(key) << ", command "
                                       << std::get<2>(key);
    // The other direction finds bindings that the program has and the table lacks.
    for (const Key& key : actual)
        EXPECT_TRUE(expected.count(key)) << "unexpected accelerator: modifiers "
                                         << std::get<0>(key) << ", key " << std::get<1>(key)
                                         << ", command " << std::get<2>(key);

    // An item with keys names one after a tab; an item without shows none.
    HMENU menu = LoadMenuA(program.module(), MAKEINTRESOURCEA(IDR_MENU));
    ASSERT_NE(menu, nullptr);
    std::map<UINT, MenuCommand> commands;
    int repeatedIds = 0;
    collectCommands(menu, "", commands, repeatedIds);
    DestroyMenu(menu);
    // A set, because a command with several keys still has just one menu item.
    std::set<UINT> withKeys;
    for (const ExpectedKey& key : EXPECTED_KEYS) withKeys.insert(key.id);
    // Both sides are booleans: the key text has to be empty exactly when no accelerator leads to
    // the command. What the text says is not compared.
    for (const auto& command : commands)
        EXPECT_EQ(command.second.keyText.empty(), withKeys.count(command.first) == 0)
            << "command " << command.first << " shows \"" << command.second.keyText << "\"";
}

// Reads the icon group as raw bytes: a 6-byte header with the picture count at offset 4, followed
// by one 14-byte entry per picture.
TEST(ProgramResources, IconHoldsTheUsualSizesWithAlpha) {
    ProgramResources program;
    ASSERT_NE(program.module(), nullptr) << "cannot load " << LM_PROGRAM_PATH;
    HRSRC found = FindResourceA(program.module(), MAKEINTRESOURCEA(IDR_ICON), RT_GROUP_ICON);
    ASSERT_NE(found, nullptr);
    const BYTE* group = static_cast<const BYTE*>(LockResource(LoadResource(program.module(), found)));
    DWORD size = SizeofResource(program.module(), found);
    ASSERT_NE(group, nullptr);
    // The count is read from bytes 4 and 5, so the header must be there in full first.
    ASSERT_GE(size, 6u);
    WORD count = 0;
    std::memcpy(&count, group + 4, 2);
    // Five pictures, for example, need 6 + 14 * 5 = 76 bytes. Once this holds, each entry read in
    // the loop lies inside the resource.
    ASSERT_EQ(size, 6u + 14u * count);
    std::set<int> sides;
    for (WORD i = 0; i < count; ++i) {
        const BYTE* entry = group + 6 + 14 * i;
        WORD bits = 0, id = 0;
        // Offset 6 of an entry holds the bits per pixel and offset 12 the id of its RT_ICON
        // resource. They are copied out, so no alignment is assumed.
        std::memcpy(&bits, entry + 6, 2);
        std::memcpy(&id, entry + 12, 2);
        // The width is a single byte and cannot hold 256, so the icon format stores that size as
        // 0.
        int side = entry[0] ? entry[0] : 256;
        sides.insert(side);
        EXPECT_EQ(bits, 32) << "icon of side " << side;
        EXPECT_NE(FindResourceA(program.module(), MAKEINTRESOURCEA(id), RT_ICON), nullptr)
            << "icon picture " << id << " is missing";
    }
    // Further sizes in the group are allowed; only these five have to be present.
    for (int side : {16, 24, 32, 48, 256}) EXPECT_TRUE(sides.count(side)) << "no icon of side " << side;
    // Loading through the system as well shows that Windows accepts the group. Without LR_SHARED
    // the icon belongs to the caller, who destroys it.
    HANDLE icon = LoadImageA(program.module(), MAKEINTRESOURCEA(IDR_ICON), IMAGE_ICON, 32, 32, 0);
    EXPECT_NE(icon, nullptr);
    if (icon) DestroyIcon(static_cast<HICON>(icon));
}

// The camera information list marks its headings with these, found by name.
TEST(ProgramResources, TheListViewStarsAreNamedSixteenPixelIcons) {
    ProgramResources program;
    ASSERT_NE(program.module(), nullptr) << "cannot load " << LM_PROGRAM_PATH;
    // These are passed as strings and not through MAKEINTRESOURCE, so the resources must carry the
    // names themselves and not numbers.
    for (const char* name : {"IDR_ICON_STAR_G_S", "IDR_ICON_STAR_G"}) {
        HICON icon = static_cast<HICON>(LoadImageA(program.module(), name, IMAGE_ICON, 16, 16, 0));
        ASSERT_NE(icon, nullptr) << name;
        ICONINFO info = {};
        // GetIconInfo creates two new bitmaps, colour and mask, that the caller must delete;
        // destroying the icon does not free them.
        ASSERT_TRUE(GetIconInfo(icon, &info)) << name;
        BITMAP colour = {};
        // An icon without a colour bitmap would leave the zeroed structure as it is, and the size
        // checks below would fail.
        GetObjectA(info.hbmColor, sizeof colour, &colour);
        EXPECT_EQ(colour.bmWidth, 16) << name;
        EXPECT_EQ(colour.bmHeight, 16) << name;
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
}

TEST(ProgramResources, ImageArchiveIsTheBuiltPackFileUnderTypeBinary) {
    ProgramResources program;
    ASSERT_NE(program.module(), nullptr) << "cannot load " << LM_PROGRAM_PATH;
    // The type is a custom one given by name, while the resource itself is found by number.
    HRSRC found = FindResourceA(program.module(), MAKEINTRESOURCEA(IDR_IMAGE_ARCHIVE), "Binary");
    ASSERT_NE(found, nullptr);
    const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(program.module(), found)));
    DWORD size = SizeofResource(program.module(), found);
    ASSERT_NE(data, nullptr);

    std::vector<BYTE> built;
    if (std::FILE* file = std::fopen(LM_IMAGE_ARCHIVE_PATH, "rb")) {
        BYTE buffer[65536];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            built.insert(built.end(), buffer, buffer + got);
        std::fclose(file);
    }
    // An empty result stands for a file that could not be opened as well as for one without
    // content; either ends the test here.
    ASSERT_FALSE(built.empty()) << "cannot read " << LM_IMAGE_ARCHIVE_PATH;
    // Equal sizes come first, since the comparison below reads that many bytes from both buffers.
    ASSERT_EQ(size, built.size());
    EXPECT_EQ(std::memcmp(data, built.data(), size), 0);

    // The header names 71 entries whose table ends the resource.
    ASSERT_GE(size, 2048u);
    // Four bytes are compared, the closing zero among them, so this is a memory comparison and not
    // a string one.
    EXPECT_EQ(std::memcmp(data, "KIB\0", 4), 0);
    unsigned tableOffset = 0, count = 0;
    // The table offset lies at byte 8 and the entry count at byte 12; the size check above
    // guarantees that both can be read.
    std::memcpy(&tableOffset, data + 8, 4);
    std::memcpy(&count, data + 12, 4);
    EXPECT_EQ(count, 71u);
    // At 16 bytes an entry, 71 entries take 1136 bytes, so the table has to start 1136 bytes
    // before the end. The sum is made in 64 bits, so that a huge offset cannot wrap round to a
    // matching size.
    EXPECT_EQ(static_cast<unsigned long long>(tableOffset) + 16ull * count, size);
}

}  // namespace
