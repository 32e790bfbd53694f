// What web driving needs from the rover and the camera settings. The program implements it on
// the main thread's rover; a worker's calls are carried over to the main thread by the
// implementation.
#pragma once

#include <string>
#include <vector>

namespace web {

// Move codes as the rover knows them; user program n is kFirstProgram + n.
enum class MoveCode { Idle = 0, Forward = 1, Back = 2, Right = 3, Left = 4, Stop = 5 };
inline constexpr int kFirstProgram = 6;

// The local drive settings: durations in seconds (1..25) and the power level (1..7).
struct DriveValues {
    int distance = 1;
    int angle = 1;
    int power = 7;
};

class DriveTarget {
public:
    virtual ~DriveTarget() = default;
    virtual DriveValues GetDriveValues() = 0;
    virtual void SetDriveValues(const DriveValues& values) = 0;
    // Pushes the power level into the local move table.
    virtual void ApplyPowerLevel() = 0;
    virtual void StartMove(int moveCode) = 0;
    // The current move code (Idle when the rover rests).
    virtual int CurrentMove() = 0;
    virtual std::vector<std::string> ProgramNames() = 0;
    virtual int CurrentProgram() = 0;
    virtual void SetCurrentProgram(int index) = 0;
    // PictureSize: 0 large, 1 small.
    virtual int PictureSize() = 0;
    virtual void SetPictureSize(int size) = 0;
};

// The camera picture for "~image".
class PictureSource {
public:
    virtual ~PictureSource() = default;
    enum class Result { Picture, NoPicture, NoCamera };
    // Grabs and compresses one frame into jpeg (at most maxBytes).
    virtual Result Grab(std::string& jpeg, std::size_t maxBytes) = 0;
};

}  // namespace web
