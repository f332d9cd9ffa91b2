/*
 * Holds the program's built-in Chinese texts as one flat list of lines. A line is either a key and
 * its text joined by an equals sign, or a marker that starts with two slashes and carries no text.
 * ApplyLanguage hands the list to a new TTextTable on each run; PublicTexts is looked up from that
 * table, and the registered windows get their texts in the stages that TTextRegistration::RunAll
 * goes through. The list itself is built once and shared by all those runs, so the table can be
 * thrown away each time.
 */
#include "lang/built_in_texts.h"

// A key is a path from the general to the particular, its parts separated by a backslash, which
// the source has to write twice: the first entry reads Public\Ok=确定 in memory. A key may have a
// text of its own and also be the start of longer keys, as MainWindow\Button\Exit is for
// MainWindow\Button\Exit\ExitProgram. No key occurs twice, and no text contains an equals sign;
// keep both so when adding lines, so that a line can be split in only one way. Spellings such as
// Disble belong to the key: changing one here alone would part the text from whoever asks for it.
const QStringList& ChineseTextLines() {
    // Built on the first call; the language makes later calls, and calls from several threads at
    // once, wait for and then share that one list. Neighbouring literals inside one QStringLiteral
    // are joined with nothing between them, so a long message split over source lines is still a
    // single entry without line breaks, and a blank wanted at a join has to stand inside the
    // quotes. An ampersand, as in 帮助(&H), marks the menu's shortcut letter in Qt. Two hotkey
    // messages spell out the commands marowen --toggle-pause and marowen --stop, and must follow
    // if those change.
    static const QStringList lines = {
        QStringLiteral(u"//--ok--33"),
        QStringLiteral(u"Public\\Ok=确定"),
        QStringLiteral(u"Public\\Cancel=取消"),
        QStringLiteral(u"Public\\Start=开始"),
        QStringLiteral(u"Public\\Pause=暂停"),
        QStringLiteral(u"Public\\Resume=继续"),
        QStringLiteral(u"Public\\Stop=停止"),
        QStringLiteral(u"Public\\Default=默认"),
        QStringLiteral(u"Public\\AudioInputDevices=音频输入设备:"),
        QStringLiteral(u"Public\\More=更多..."),
        QStringLiteral(u"Public\\Configure=配置"),
        QStringLiteral(u"Public\\WindowsDefaultDevices=系统默认设备"),
        QStringLiteral(u"Public\\Disble=禁用"),
        QStringLiteral(u"Public\\ErrorCode=错误代码"),
        QStringLiteral(u"Public\\AlsoRecord=同时录制"),
        QStringLiteral(
            u"Public\\SoundInputLost=录制中有一个声音输入出错，此后只录下了另一个声音输入。"),
        QStringLiteral(u"//--"),
        QStringLiteral(u"TrayMenu\\ShowMainWindow=显示主窗口"),
        QStringLiteral(u"TrayMenu\\ExitProgram=退出程序"),
        QStringLiteral(u"TrayMenu\\Recording=录制中"),
        QStringLiteral(u"TrayMenu\\Paused=已暂停"),
        QStringLiteral(u"MainWindow\\MainMenu\\Help=帮助(&H)"),
        QStringLiteral(u"MainWindow\\MainMenu\\Help\\Help=帮助(&H)"),
        QStringLiteral(u"MainWindow\\MainMenu\\Help\\About=关于(&A)"),
        // MainWindow\MainMenu\Help\Exit has no line: its item is hidden.
        QStringLiteral(u"//--"),
        QStringLiteral(u"MainWindow\\Button\\RecordArea=录制区域"),
        QStringLiteral(u"MainWindow\\Button\\RecordArea\\Left=左点:"),
        QStringLiteral(u"MainWindow\\Button\\RecordArea\\Top=顶点:"),
        QStringLiteral(u"MainWindow\\Button\\RecordArea\\Width=宽度:"),
        QStringLiteral(u"MainWindow\\Button\\RecordArea\\Height=高度:"),
        QStringLiteral(u"MainWindow\\Button\\RecordArea\\SelectArea=选择区域"),
        QStringLiteral(u"MainWindow\\Button\\RecordArea\\ScreenPictureFailed="
                       u"无法取得屏幕画面，因此不能在画面上选择区域。请直接输入区域的位置和大小。"),
        QStringLiteral(u"MainWindow\\Button\\RecordWindow=录制窗口"),
        QStringLiteral(u"MainWindow\\Button\\RecordWindow\\WindowHandle=窗口句柄:"),
        QStringLiteral(u"MainWindow\\Button\\RecordWindow\\SelectWindow=指定窗口"),
        QStringLiteral(u"MainWindow\\Button\\RecordWindow\\PleaseSelectAWindow=请先指定一个窗口。"),
        QStringLiteral(u"MainWindow\\Button\\RecordWindow\\TheWindowDoseNotExists="
                       u"指定窗口不存在，请重新指定窗口。"),
        QStringLiteral(u"MainWindow\\Button\\RecordFullScreen=录制全屏幕"),
        QStringLiteral(u"MainWindow\\Button\\RecordFullScreen\\PauseResumeHotkey=暂停/继续热键:"),
        QStringLiteral(u"MainWindow\\Button\\RecordFullScreen\\StopHotkey=停止热键:"),
        QStringLiteral(u"MainWindow\\Button\\RecordFullScreen\\RecordCursor=录制鼠标光标"),
        QStringLiteral(u"MainWindow\\Button\\RecordFullScreen\\RegisteredHotkeyFailed="
                       u"注册热键失败，请重新选择热键。"),
        QStringLiteral(u"MainWindow\\Button\\RecordFullScreen\\BindKeysInDesktop="
                       u"此桌面不允许程序注册全局热键，本次录制没有热键。如需用按键暂停/继续和停止"
                       u"录制，请在桌面的键盘设置中为命令 marowen --toggle-pause 和 marowen --stop "
                       u"设置快捷键。也可以用托盘图标的菜单暂停和停止录制。"),
        QStringLiteral(u"MainWindow\\Button\\RecordFullScreen\\KeysFromDesktopShortcuts="
                       u"本次录制的按键由桌面分配：程序已向桌面提供“Marowen：暂停/继续录制”"
                       u"（建议 F1）和“Marowen：停止录制”（建议 F2）两个操作，实际生效的按键"
                       u"请在桌面弹出的对话框或键盘快捷键设置中查看和更改。也可以为命令 "
                       u"marowen --toggle-pause 和 marowen --stop 设置快捷键，或用托盘图标的"
                       u"菜单暂停和停止录制。"),
        QStringLiteral(u"MainWindow\\Button\\RecordCamera=录制摄像头"),
        QStringLiteral(u"MainWindow\\Button\\RecordCamera\\VideoInputDevices=视频输入设备:"),
        QStringLiteral(u"//--"),
        QStringLiteral(u"MainWindow\\Button\\ViewFile=查看文件"),
        QStringLiteral(u"MainWindow\\Button\\Settings=设置..."),
        QStringLiteral(u"MainWindow\\Button\\Exit=退出"),
        QStringLiteral(u"MainWindow\\Button\\Exit\\MinimizeToTray=最小化到托盘"),
        QStringLiteral(u"MainWindow\\Button\\Exit\\ExitProgram=退出程序"),
        QStringLiteral(u"CompletedWindow\\RecordingIsCompleted=录制完成，谢谢您的使用！"),
        QStringLiteral(u"CompletedWindow\\FileName=文件名:"),
        QStringLiteral(u"CompletedWindow\\StoreFolder=存储文件夹:"),
        QStringLiteral(u"CompletedWindow\\Play=播放"),
        QStringLiteral(u"CompletedWindow\\ViewFile=查看文件"),
        QStringLiteral(u"//--"),
        QStringLiteral(u"MainWindow\\Button\\Settings\\Settings=设置"),
        QStringLiteral(u"MainWindow\\Button\\Settings\\General=普通"),
        QStringLiteral(u"MainWindow\\Button\\Settings\\General\\FileFormat=文件格式:"),
        QStringLiteral(u"MainWindow\\Button\\Settings\\General\\VideoCodec=视频编码:"),
        QStringLiteral(u"MainWindow\\Button\\Settings\\General\\VideoCodec\\Classic=标准编码"),
        QStringLiteral(u"MainWindow\\Button\\Settings\\General\\VideoCodec\\H264="
                       u"H.264（文件更小，浏览器和手机可直接播放）"),
        QStringLiteral(u"MainWindow\\Button\\Settings\\General\\VideoCodec\\NoH264Encoder="
                       u"FFmpeg 库缺少 libx264 编码器，无法使用 H.264。"),
        QStringLiteral(u"MainWindow\\Button\\Settings\\General\\InputFrameRate=输入帧率:"),
        QStringLiteral(u"MainWindow\\Button\\Settings\\General\\fps=帧/秒"),
        QStringLiteral(u"MainWindow\\Button\\Settings\\General\\OutputFrameSize=输出帧尺寸:"),
        QStringLiteral(u"MainWindow\\Button\\Settings\\General\\Auto=自动"),
        QStringLiteral(u"MainWindow\\Button\\Settings\\General\\LimitFileSize=限制文件尺寸:"),
        QStringLiteral(u"MainWindow\\Button\\Settings\\General\\LimitVideoTime=限制视频时间:"),
        QStringLiteral(u"MainWindow\\Button\\Settings\\General\\MB(0Unlimit)=MB(0无限制)"),
        QStringLiteral(u"MainWindow\\Button\\Settings\\General\\Min(0Unlimit)=分钟(0无限制)"),
        QStringLiteral(u"MainWindow\\Button\\Settings\\General\\StoreFolder=视频存储目录:"),
        QStringLiteral(u"MainWindow\\Button\\Settings\\General\\Change=更改..."),
        QStringLiteral(u"MainWindow\\Button\\Settings\\General\\Change\\PleaseSelectFolder="
                       u"请选择一个要保存录像的文件夹："),
        QStringLiteral(u"MainWindow\\Button\\Settings\\Watermark=水印"),
        QStringLiteral(u"MainWindow\\Button\\Settings\\Watermark\\ImageWatermark=图像水印"),
        QStringLiteral(u"MainWindow\\Button\\Settings\\Watermark\\Horizontal=水平:"),
        QStringLiteral(u"MainWindow\\Button\\Settings\\Watermark\\Vertical=垂直:"),
        QStringLiteral(u"MainWindow\\Button\\Settings\\Watermark\\Margin=边距:"),
        QStringLiteral(u"MainWindow\\Button\\Settings\\Watermark\\Pixels=像素"),
        QStringLiteral(u"MainWindow\\Button\\Settings\\Watermark\\Left=左"),
        QStringLiteral(u"MainWindow\\Button\\Settings\\Watermark\\Center=中"),
        QStringLiteral(u"MainWindow\\Button\\Settings\\Watermark\\Right=右"),
        QStringLiteral(u"MainWindow\\Button\\Settings\\Watermark\\Top=上"),
        QStringLiteral(u"MainWindow\\Button\\Settings\\Watermark\\Bottom=下"),
        QStringLiteral(u"MainWindow\\Button\\Settings\\Watermark\\FileName=文件名:"),
        QStringLiteral(u"MainWindow\\Button\\Settings\\Watermark\\Browse=浏览..."),
        QStringLiteral(u"MainWindow\\Button\\Settings\\Watermark\\Browse\\Bitmaps=位图文件"),
        QStringLiteral(
            u"MainWindow\\Button\\Settings\\Watermark\\TheImageWatermarkFileDoseNotExists="
            u"图像水印文件不存在。"),
        QStringLiteral(
            u"MainWindow\\Button\\Settings\\Watermark\\TheImageWatermarkFileIsNotAPicture="
            u"图像水印文件不是可以读取的图片（支持 BMP、PNG、JPEG）。"),
        QStringLiteral(u"MainWindow\\Button\\Settings\\Watermark\\TextWatermark=文字水印"),
        QStringLiteral(u"MainWindow\\Button\\Settings\\Watermark\\Text=文字:"),
        QStringLiteral(u"MainWindow\\Button\\Settings\\Watermark\\Font=字体..."),
        QStringLiteral(u"MainWindow\\Button\\Settings\\Watermark\\Preview=预览"),
        QStringLiteral(u"//--Ok--33"),
    };
    // The reference stays valid until the program's static objects are destroyed, so callers may
    // keep it without copying, but should not use it from destructors that run at exit. It is
    // const because every caller sees the same list: a changed line would show up in each later
    // ApplyLanguage. A caller that wants to alter lines takes a QStringList copy, which shares the
    // data until it is first modified.
    return lines;
}
