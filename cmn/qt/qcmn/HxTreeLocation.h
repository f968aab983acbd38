#pragma once

/// A node of the collection tree by rows: the collection's row under the root
/// and, for a preset, its row in the collection (-1 for the collection
/// itself). Undo commands keep these rather than model indexes, since the
/// stack replays its steps in order and the rows are then exact again, while
/// an index dies with a removal that a later undo takes back.
struct HxTreeLocation
{
    int collectionRow = -1;
    int row = -1;
};
