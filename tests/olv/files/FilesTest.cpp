// File-system operations of dsp/files/: File, FileReader, FileWriter,
// TemporaryFile, replaceFile and TextFileReader, in a scratch folder, with
// failures injected through the FileSystemCalls seam.

#include "dsp/common/Exception.h"
#include "dsp/files/File.h"
#include "dsp/files/FileReader.h"
#include "dsp/files/FileSystemCalls.h"
#include "dsp/files/FileWriter.h"
#include "dsp/files/MemoryMappedFile.h"
#include "dsp/files/ReplaceFile.h"
#include "dsp/files/TemporaryFile.h"
#include "dsp/files/TextFileReader.h"
#include "dsp/memory/MemoryOutputStream.h"

#include "FailingFileSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using olv::File;
using testing_files::FailingCalls;
using testing_files::readText;
using testing_files::ScratchFolder;
using testing_files::writeText;
using Names = std::vector<std::string>;

namespace {

/** The message of the olv::Exception that f throws, or "" when none. */
template <typename F>
std::string messageOf (F&& f)
{
    // Just olv::Exception is caught here. Another type, such as std::runtime_error, leaves this
    // helper and fails the test in the framework. The value that f returns is dropped, so results
    // need their own check.
    try
    {
        f();
    }
    catch (const olv::Exception& e)
    {
        return e.what();
    }
    return "";
}

} // namespace

//==============================================================================
TEST (Files, QueriesOnTheFileSystem)
{
    // Declared first so that it is destroyed last: the folder goes away after the objects that use
    // paths inside it.
    ScratchFolder dir;
    writeText (dir / "ten.bin", "0123456789");
    const File file (dir / "ten.bin");
    const File folder (dir.path);
    const File missing (dir / "missing");
    const File empty;

    EXPECT_TRUE (file.exists());
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_FALSE (file.isFolder());
    EXPECT_EQ (file.getSize(), 10u);
    EXPECT_TRUE (folder.isFolder());
    EXPECT_FALSE (folder.existsAsFile());
    EXPECT_FALSE (missing.exists());
    // The size of a missing file is 0 and no exception is thrown, so a size of 0 alone does not
    // tell a missing file from an empty one.
    EXPECT_EQ (missing.getSize(), 0u);
    EXPECT_FALSE (empty.existsAsFile());
    EXPECT_FALSE (empty.exists());
}

TEST (Files, CreateFolderMakesParentsFirst)
{
    ScratchFolder dir;
    // Three levels are missing here, so the call has to make a, then a/b, then a/b/c.
    const File nested (dir / "a/b/c");
    EXPECT_TRUE (nested.createFolder());
    EXPECT_TRUE (nested.isFolder());
    EXPECT_TRUE (nested.createFolder()); // already there

    writeText (dir / "plain", "x");
    // A regular file in the path gives a false result, whereas the case below, where the climb
    // runs out of parents, throws.
    EXPECT_FALSE (File (dir / "plain/sub").createFolder()); // a file is in the way

    // With nothing anywhere, the root's parent is itself: no folder can be made.
    FailingCalls calls;
    // With this flag status() gives a default Status for whatever path it is asked about, so the
    // climb from /q finds no existing folder, not even the root. It has to stop at "/", whose
    // parent is "/" again, or it would not end. That is why the message names "/" and not "/q".
    calls.nothingExists = true;
    // The seam is declared after the calls object it refers to, so it is destroyed before it. Keep
    // this order wherever the two appear together.
    olv::ScopedFileSystemCalls seam (calls);
    EXPECT_EQ (messageOf ([] { File ("/q").createFolder(); }), "Cannot create directory \"/\"");
}

TEST (Files, DeleteFile)
{
    ScratchFolder dir;
    writeText (dir / "f", "x");
    File (dir / "empty").createFolder();
    writeText (dir / "full/inner", "x");

    EXPECT_TRUE (File (dir / "f").deleteFile());
    EXPECT_FALSE (File (dir / "f").exists());
    // deleteFile also removes a folder, as long as it is empty.
    EXPECT_TRUE (File (dir / "empty").deleteFile());
    EXPECT_FALSE (File (dir / "empty").exists());

    // No flag is set yet, so these calls act as the real ones and just count.
    FailingCalls calls;
    olv::ScopedFileSystemCalls seam (calls);
    // A missing path is done at once: nothing is removed, nothing retried.
    EXPECT_TRUE (File (dir / "missing").deleteFile());
    // A File without a path counts as already deleted, like a missing one.
    EXPECT_TRUE (File().deleteFile());
    EXPECT_EQ (calls.removeCalls, 0);

    writeText (dir / "stuck", "x");
    // The override counts the call and then returns -1 without touching the disk, so removeCalls
    // gives the number of attempts. It was still 0 above, so the 5 below belongs to this one
    // deleteFile: it tries five times, then gives up with false.
    calls.failRemove = true;
    EXPECT_FALSE (File (dir / "stuck").deleteFile());
    EXPECT_EQ (calls.removeCalls, 5);
    EXPECT_TRUE (File (dir / "stuck").exists());
}

TEST (Files, MoveFileToRenamesOverTheTarget)
{
    ScratchFolder dir;
    writeText (dir / "new", "new");
    writeText (dir / "old", "old");
    const File source (dir / "new");
    const File target (dir / "old");

    // Moving a file onto itself succeeds and leaves it in place; its content is read again further
    // down.
    EXPECT_TRUE (source.moveFileTo (source));
    // With no source the result is false and the target stays as it was, which the read of "old"
    // below confirms.
    EXPECT_FALSE (File (dir / "missing").moveFileTo (target));
    EXPECT_FALSE (File().moveFileTo (target));

    {
        // The inner scope ends the injected failure, so that the last move in this test reaches
        // the real rename.
        FailingCalls calls;
        calls.failRename = true;
        olv::ScopedFileSystemCalls seam (calls);
        EXPECT_FALSE (source.moveFileTo (target));
        // Unlike deleteFile, which tries five times, a failed move is not repeated.
        EXPECT_EQ (calls.renameCalls, 1); // one attempt
    }
    // A failed move loses neither file.
    EXPECT_EQ (readText (dir / "old"), "old");
    EXPECT_EQ (readText (dir / "new"), "new");

    // The target already exists and is replaced by the rename itself, without a separate delete
    // before it. That is what keeps the old content when the rename fails.
    EXPECT_TRUE (source.moveFileTo (target));
    EXPECT_EQ (readText (dir / "old"), "new");
    EXPECT_FALSE (source.exists());
}

TEST (Files, PrepareToReplaceChecksWithoutDeleting)
{
    ScratchFolder dir;
    writeText (dir / "f.txt", "keep");
    const File file (dir / "f.txt");
    // Messages quote the full path as File normalises it, so the expected text is built from
    // getFullPathName and not from the raw string.
    const std::string quotedPath = "\"" + file.getFullPathName() + "\"";

    // Without permission to replace, an existing file is an exception and not a false result. With
    // permission the call returns true and leaves the content alone; the replacing is up to the
    // caller.
    EXPECT_EQ (messageOf ([&] { file.prepareToReplace (false); }), "File already exists " + quotedPath);
    EXPECT_TRUE (file.prepareToReplace (true));
    EXPECT_EQ (readText (dir / "f.txt"), "keep");
    EXPECT_TRUE (File (dir / "none").prepareToReplace (false));
    // Permission to replace does not extend to folders: a folder at the path is refused even with
    // true.
    EXPECT_EQ (messageOf ([&] { File (dir.path).prepareToReplace (true); }),
               "\"" + File (dir.path).getFullPathName() + "\" is a folder");
}

TEST (Files, FindUnusedChildPathNumbering)
{
    ScratchFolder dir;
    const File folder (dir.path);
    for (const char* name : { "report.txt", "report(5).txt", "take2.txt", "x.txt", "x2.txt", "x3.txt" })
        writeText (dir / name, "");

    struct Case { const char* prefix; bool brackets; const char* expected; };
    // Numbering starts at 2. "report" with brackets gives (2) because just (5) is taken.
    // "report(5)" is taken, so its own number goes on to 6, in brackets although none were asked
    // for. "take2" would turn into "take22" without brackets, which reads as another number. For
    // "x" the names x2 and x3 exist, so x4 is the first free one.
    const Case cases[] = {
        { "fresh", false, "fresh.txt" },
        { "report", false, "report2.txt" },
        { "report", true, "report(2).txt" },
        { "report(5)", false, "report(6).txt" },
        { "take2", false, "take2(2).txt" },   // a trailing digit asks for brackets
        { "x", false, "x4.txt" },             // numbered on past existing names
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.prefix);
        // Prefix and suffix are passed apart, so the number goes between them, before ".txt".
        EXPECT_EQ (folder.findUnusedChildPath (c.prefix, ".txt", c.brackets).getFullPathName(), dir / c.expected);
    }
}

//==============================================================================
TEST (Files, FileReaderClampsAndSeeksLazily)
{
    ScratchFolder dir;
    writeText (dir / "ten.bin", "0123456789");
    olv::FileReader reader (File (dir / "ten.bin"));
    EXPECT_EQ (reader.getTotalLength(), 10);
    char buffer[16] = {};

    // A position past the end is clamped to the length, 10, and still counts as success. Reading
    // there gives 0 bytes.
    EXPECT_TRUE (reader.setPosition (20));
    EXPECT_EQ (reader.getPosition(), 10);
    EXPECT_TRUE (reader.isExhausted());
    EXPECT_EQ (reader.read (buffer, 4), 0);

    // A negative position is clamped to 0 in the same way.
    EXPECT_TRUE (reader.setPosition (-3));
    EXPECT_EQ (reader.getPosition(), 0);
    EXPECT_EQ (reader.read (buffer, 0), 0);
    EXPECT_EQ (reader.read (buffer, 4), 4);
    EXPECT_EQ (std::string (buffer, 4), "0123");
    reader.setPosition (7);
    // Sixteen bytes are asked for, but from position 7 of 10 just three are left. A short count is
    // the normal answer near the end, so callers must use the returned value.
    EXPECT_EQ (reader.read (buffer, 16), 3);
    EXPECT_EQ (std::string (buffer, 3), "789");

    // A failed seek reads nothing and is tried again at the next read.
    reader.setPosition (2);
    {
        // The position was set to 2 before the seam was in place, and the failure still shows up
        // in read(). So setPosition just notes the wanted place, and the seek on the descriptor is
        // left to the next read.
        FailingCalls calls;
        calls.failSeek = true;
        olv::ScopedFileSystemCalls seam (calls);
        EXPECT_EQ (reader.read (buffer, 2), 0);
        // The position stays at the wanted place after the failure, so the caller need not set it
        // again.
        EXPECT_EQ (reader.getPosition(), 2);
    }
    // The real calls are back and the same reader carries on from 2.
    EXPECT_EQ (reader.read (buffer, 2), 2);
    EXPECT_EQ (std::string (buffer, 2), "23");
    // Bytes 4 and 5 are next. The first one is the high byte: '4' is 0x34 and '5' is 0x35, which
    // makes 0x3435.
    EXPECT_EQ (reader.readShortBigEndian(), ('4' << 8) | '5');
}

TEST (Files, FileReaderFailures)
{
    ScratchFolder dir;
    writeText (dir / "f", "x");
    // Taken through File so that it is spelled as in the exception message.
    const std::string missing = File (dir / "missing").getFullPathName();

    // A missing path, a folder and an empty File end in the same exception type, thrown by the
    // constructor, so no half-open reader exists.
    EXPECT_THROW (olv::FileReader { File (dir / "missing") }, olv::exceptions::NoSuchFile);
    EXPECT_EQ (messageOf ([&] { olv::FileReader r { File (missing) }; }), "Could not find file \"" + missing + "\"");
    EXPECT_THROW (olv::FileReader { File (dir.path) }, olv::exceptions::NoSuchFile);
    EXPECT_THROW (olv::FileReader { File() }, olv::exceptions::NoSuchFile);

    FailingCalls calls;
    // The file exists, so the search for it succeeds and just the open fails. This is reported as
    // UnsupportedFile, apart from NoSuchFile.
    calls.failOpenForReading = true;
    olv::ScopedFileSystemCalls seam (calls);
    const std::string path = File (dir / "f").getFullPathName();
    EXPECT_THROW (olv::FileReader { File (path) }, olv::exceptions::UnsupportedFile);
    EXPECT_EQ (messageOf ([&] { olv::FileReader r { File (path) }; }),
               "Could not open file \"" + path + "\". Unsupported format?");
    // readWholeText turns the same failure into an empty text, so its result does not tell an
    // unreadable file from an empty one.
    EXPECT_EQ (File (path).readWholeText(), "");
}

TEST (Files, OnlyRegularFilesAreOpenedForReading)
{
    // Opening a FIFO that no one writes would block for ever: the alarm ends
    // the test instead if that comes back.
    ScratchFolder dir;
    const std::string fifo = File (dir / "fifo").getFullPathName();
    ASSERT_EQ (::mkfifo (fifo.c_str(), 0600), 0);
    ::alarm (120);

    const std::string expected = "\"" + fifo + "\" is not a regular file";
    // The check sits below the three readers, so FileReader, readWholeFile and TextFileReader give
    // the same message. TextFileReader::open throws here, although it returns false for a missing
    // file.
    EXPECT_EQ (messageOf ([&] { olv::FileReader r { File (fifo) }; }), expected);
    EXPECT_EQ (messageOf ([&] { File (fifo).readWholeFile(); }), expected);
    EXPECT_EQ (messageOf ([&] { olv::TextFileReader r; r.open (fifo); }), expected);
    // readWholeText hides this exception too and gives an empty text.
    EXPECT_EQ (File (fifo).readWholeText(), "");
    // A device, a socket and a folder, through the call itself.
    EXPECT_EQ (messageOf ([] { olv::FileSystemCalls::real().openForReading ("/dev/null"); }),
               "\"/dev/null\" is not a regular file");
    const std::string socketPath = File (dir / "socket").getFullPathName();
    // Binding gives the socket an entry in the folder. Listening is not needed, because just the
    // type of the file matters.
    const int s = ::socket (AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE (s, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // sun_path has a fixed size. The strict comparison keeps one byte for the closing zero that
    // strcpy writes, and a very long temporary folder name stops the test here instead of
    // overrunning the array.
    ASSERT_LT (socketPath.size(), sizeof (address.sun_path));
    std::strcpy (address.sun_path, socketPath.c_str());
    ASSERT_EQ (::bind (s, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
    EXPECT_EQ (messageOf ([&] { olv::FileReader r { File (socketPath) }; }),
               "\"" + socketPath + "\" is not a regular file");
    ::close (s);
    // Called directly, the open names a folder as not regular. Through FileReader a folder gives
    // NoSuchFile, as it is turned away before this point.
    EXPECT_EQ (messageOf ([&] { olv::FileSystemCalls::real().openForReading (dir.path.c_str()); }),
               "\"" + dir.path + "\" is not a regular file");
    ::alarm (0);

    // A regular file reads as before, with blocking reads.
    writeText (dir / "f", "abc");
    olv::FileReader reader { File (dir / "f") };
    char bytes[3] = {};
    EXPECT_EQ (reader.read (bytes, 3), 3);
    EXPECT_EQ (std::string (bytes, 3), "abc");
}

TEST (Files, FileWriterStartsAtTheEndAndPatches)
{
    ScratchFolder dir;
    writeText (dir / "hundred", std::string (100, '.'));
    {
        // An existing file is opened with its content kept and the position at its end, so the
        // first write appends at 100.
        olv::FileWriter writer (File (dir / "hundred"));
        ASSERT_TRUE (writer.isOpen());
        EXPECT_EQ (writer.getPosition(), 100u);
        EXPECT_TRUE (writer.write ("end", 3));
        EXPECT_EQ (writer.getPosition(), 103u);
    }
    EXPECT_EQ (readText (dir / "hundred"), std::string (100, '.') + "end");

    {
        olv::FileWriter writer (File (dir / "made/on/the/way.bin")); // creates the folders
        ASSERT_TRUE (writer.isOpen());
        // Numbers are stored low byte first, so this gives 4, 3, 2, 1. The short then fills
        // offsets 4 and 5, 'A' is at 6, the double at 7 to 14, and the run of 'z' goes from 15 to
        // 5014.
        EXPECT_TRUE (writer.writeInt (0x01020304));
        EXPECT_TRUE (writer.writeShort (0x0506));
        EXPECT_TRUE (writer.writeByte ('A'));
        EXPECT_TRUE (writer.writeDouble (1.0));
        EXPECT_TRUE (writer.writeRepeatedByte ('z', 5000));
        // A later write goes where the position is, over existing bytes. The short 0x0506 at 4
        // becomes 8, 7 and the bytes after it stay.
        EXPECT_TRUE (writer.setPosition (4));
        EXPECT_TRUE (writer.writeShort (0x0708)); // lands at 4, not at the end
        // The patch left the position at 6, so it has to be moved back to the end, 15 + 5000,
        // before the tail is written.
        EXPECT_TRUE (writer.setPosition (5015));
        olv::MemoryOutputStream tail (0);
        tail << "!!";
        EXPECT_TRUE (writer.write (tail));
        EXPECT_EQ (writer.getPosition(), 5017u);
    }
    // Read after the writer's scope has ended, so that what it wrote has reached the file.
    const std::string bytes = readText (dir / "made/on/the/way.bin");
    ASSERT_EQ (bytes.size(), 5017u);
    // The offsets follow the writes above: four bytes of int, the patched short, 'A', then 1.0,
    // which is 0x3ff0000000000000 with its low byte first.
    const unsigned char head[] = { 4, 3, 2, 1, 8, 7, 'A', 0, 0, 0, 0, 0, 0, 0xf0, 0x3f };
    EXPECT_EQ (std::memcmp (bytes.data(), head, sizeof (head)), 0);
    EXPECT_EQ (bytes.substr (15, 5000), std::string (5000, 'z'));
    EXPECT_EQ (bytes.substr (5015), "!!");
}

TEST (Files, FileWriterFailures)
{
    ScratchFolder dir;
    writeText (dir / "plain", "x");
    const std::string parent = File (dir / "plain/sub").getFullPathName();
    // "plain" is a file, so the folder below it cannot be made. The constructor throws and names
    // the folder, not the file that was asked for.
    EXPECT_EQ (messageOf ([&] { olv::FileWriter w { File (dir / "plain/sub/f.bin") }; }),
               "Couldnt create or write in folder \"" + parent + "\"");

    FailingCalls calls;
    olv::ScopedFileSystemCalls seam (calls);
    // This must be set before the writer is made, as the constructor opens the file. A failed open
    // does not throw: it leaves a writer whose isOpen() is false, which the caller has to check.
    calls.failOpenForWriting = true;
    olv::FileWriter closed { File (dir / "w.bin") };
    EXPECT_FALSE (closed.isOpen());
    EXPECT_FALSE (closed.write ("a", 1));
    // Writing zero bytes succeeds even on a closed writer, since nothing is left undone.
    EXPECT_TRUE (closed.write ("a", 0));
    EXPECT_FALSE (closed.writeInt (1));
    EXPECT_EQ (closed.getPosition(), 0u);

    calls.failOpenForWriting = false;
    calls.failWrite = true;
    // The counter is compared before it drops: 1 lets the first write through, then 0 makes the
    // second fail. The second writeInt reports this at once, so the failure is not held back in a
    // buffer until the writer closes.
    calls.writeCallsBeforeFailure = 1;
    olv::FileWriter writer { File (dir / "w2.bin") };
    EXPECT_TRUE (writer.writeInt (7));
    EXPECT_FALSE (writer.writeInt (8));
    // The failed write does not move the position, which stays after the first int.
    EXPECT_EQ (writer.getPosition(), 4u);
}

//==============================================================================
TEST (Files, TemporaryFileNamesAndCleanup)
{
    ScratchFolder dir;
    const File target (dir / "out.mat");
    std::string temporaryPath;
    {
        olv::TemporaryFile temporary (target);
        const File& t = temporary.getFile();
        temporaryPath = t.getFullPathName();
        EXPECT_EQ (t.getParentFolder(), target.getParentFolder());
        const std::string name = t.getName();
        ASSERT_EQ (name.rfind ("out_temp", 0), 0u) << name;
        // There must be at least one character between "_temp" and the extension, or the check of
        // the hexadecimal digits below would pass on an empty text.
        ASSERT_GT (name.size(), std::string ("out_temp.mat").size());
        EXPECT_EQ (name.substr (name.size() - 4), ".mat");
        // Takes off the 8 characters of "out_temp" and the 4 of ".mat". For "out_tempab12.mat",
        // with 16 characters, this leaves 4 from index 8: "ab12".
        const std::string hex = name.substr (8, name.size() - 12);
        EXPECT_EQ (hex.find_first_not_of ("0123456789abcdef"), std::string::npos) << hex;
        // The object just reserves a name and makes no file, so there is nothing to move. The
        // failed attempt does not spoil it for later use.
        EXPECT_FALSE (temporary.moveOverTarget()); // nothing written yet
        // The file is written by its path, past the object. The destructor still finds it, because
        // it goes by the path too.
        writeText (temporaryPath, "data");
    }
    EXPECT_FALSE (File (temporaryPath).exists()); // removed by the destructor
    // Without a successful moveOverTarget the data is dropped and the target is not made.
    EXPECT_FALSE (target.exists());

    olv::TemporaryFile hidden (target, olv::TemporaryFile::hidden);
    EXPECT_EQ (hidden.getFile().getName().rfind (".out_temp", 0), 0u);
    writeText (hidden.getFile().getFullPathName(), "moved");
    EXPECT_TRUE (hidden.moveOverTarget());
    EXPECT_EQ (readText (dir / "out.mat"), "moved");
    // After the move the temporary name is gone from the folder, although the object is still
    // alive.
    EXPECT_EQ (dir.names(), (Names { "out.mat" }));
}

TEST (Files, WholeFiles)
{
    ScratchFolder dir;
    const File file (dir / "sub/whole.bin");
    // The zero byte and the line feed show that bytes pass unchanged and that lengths are not
    // taken from a closing zero. The braces add no terminator, so sizeof is 4.
    const char bytes[] = { 'a', 0, 'b', '\n' };
    EXPECT_TRUE (file.writeWholeFile (bytes, sizeof (bytes), false));
    EXPECT_EQ (file.readWholeFile().toString(), std::string (bytes, 4));
    EXPECT_EQ (file.readWholeText(), std::string (bytes, 4));

    EXPECT_EQ (messageOf ([&] { file.writeWholeFile ("x", 1, false); }),
               "File already exists \"" + file.getFullPathName() + "\"");
    EXPECT_TRUE (file.writeWholeFile ("xyz", 3, true));
    EXPECT_EQ (file.readWholeText(), "xyz");
    // A null pointer is accepted when the size is 0, and an empty file is made.
    EXPECT_TRUE (File (dir / "empty.bin").writeWholeFile (nullptr, 0, false));
    EXPECT_EQ (File (dir / "empty.bin").readWholeFile().getSize(), 0u);
    EXPECT_EQ (dir.names(), (Names { "empty.bin", "sub" }));
}

TEST (Files, ReplacingKeepsTheOldFileOnEveryFailure)
{
    struct Case { const char* name; void (*arm) (FailingCalls&); };
    // Each entry stops the replacement at a later step. For the write case writeCallsBeforeFailure
    // stays 0, so the very first write fails. For the close case the override does close the
    // descriptor and then reports -1, so none is left open. Removing stays unflagged, which lets
    // the clean-up work.
    const Case cases[] = {
        { "open fails", [] (FailingCalls& c) { c.failOpenForWriting = true; } },
        { "first write fails", [] (FailingCalls& c) { c.failWrite = true; } },
        { "close fails", [] (FailingCalls& c) { c.failClose = true; } },
        { "rename fails", [] (FailingCalls& c) { c.failRename = true; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScratchFolder dir;
        writeText (dir / "keep.txt", "old content");
        const File target (dir / "keep.txt");
        FailingCalls calls;
        c.arm (calls);
        {
            olv::ScopedFileSystemCalls seam (calls);
            // Replacing is permitted, so false can come just from the failure that was switched
            // on.
            EXPECT_FALSE (target.writeWholeFile ("new", 3, true));
        }
        EXPECT_EQ (readText (dir / "keep.txt"), "old content");
        EXPECT_EQ (dir.names(), (Names { "keep.txt" })); // no temporary left
    }
}

TEST (Files, ReplaceFileContentAndExceptions)
{
    ScratchFolder dir;
    writeText (dir / "t.txt", "old");
    const File target (dir / "t.txt");

    // The callback's result decides: false drops the four bytes already written to the temporary
    // file, and the target stays.
    EXPECT_FALSE (olv::replaceFile (target, true, [] (olv::FileWriter& w) { w.write ("half", 4); return false; }));
    EXPECT_EQ (readText (dir / "t.txt"), "old");

    // An exception from the callback reaches the caller unchanged, after the temporary file has
    // been removed.
    EXPECT_THROW (olv::replaceFile (target, true, [] (olv::FileWriter&) -> bool { throw std::runtime_error ("boom"); }),
                  std::runtime_error);
    EXPECT_EQ (readText (dir / "t.txt"), "old");
    EXPECT_EQ (dir.names(), (Names { "t.txt" }));

    EXPECT_TRUE (olv::replaceFile (target, true, [] (olv::FileWriter& w) { return w.write ("new!", 4); }));
    EXPECT_EQ (readText (dir / "t.txt"), "new!");
    EXPECT_EQ (dir.names(), (Names { "t.txt" }));
}

//==============================================================================
TEST (Files, TextFileReaderLines)
{
    ScratchFolder dir;
    // Holds the kinds of line end in one text: LF, CR LF, a lone CR, an empty line, and a last
    // line with no end at all.
    writeText (dir / "lines.txt", "one\ntwo\r\nthree\rstill three\n\nlast");
    olv::TextFileReader reader;
    ASSERT_TRUE (reader.open (dir / "lines.txt"));
    std::vector<std::string> lines;
    while (! reader.isExhausted())
        lines.push_back (reader.readLine());
    // By default a lone CR is part of the line, while the CR of a CR LF pair is dropped. "last" is
    // still returned without a line feed.
    EXPECT_EQ (lines, (Names { "one", "two", "three\rstill three", "", "last" }));
    EXPECT_EQ (reader.readLine(), "");

    // Opening again starts from the first byte, with no close() needed before it.
    ASSERT_TRUE (reader.open (dir / "lines.txt"));
    // With true a lone CR ends a line as well. CR LF still counts as one end, or an empty line
    // would come between "two" and "three".
    reader.readLine (true);
    EXPECT_EQ (reader.readLine (true), "two");
    EXPECT_EQ (reader.readLine (true), "three");
    EXPECT_EQ (reader.readLine (true), "still three");
    reader.close();
    EXPECT_TRUE (reader.isExhausted());

    // A missing file gives false and leaves the reader exhausted, so a loop on isExhausted() ends
    // at once.
    EXPECT_FALSE (reader.open (dir / "missing.txt"));
    EXPECT_TRUE (reader.isExhausted());

    // An object that has mapped nothing has an empty range and a null pointer, and may be closed.
    olv::MemoryMappedFile none;
    EXPECT_EQ (none.getRange().size, 0u);
    none.close();
    EXPECT_EQ (none.getData(), nullptr);
}
