#pragma once
// A brace too many: the check says it cannot read the file. Not compiled.

struct Unbalanced
{
};
}
