import { describe, expect, it } from 'vitest';
import { keptWarning, statusAfterSave } from './workspace-saves';

describe('what a landed save tells', () => {
  it.each([
    ['Could not save the workspace: Read-only file system', 'Workspace saved.'],
    ['Could not save the workspace: ', 'Workspace saved.'],
    ['Generated 3 messages into /o', 'Generated 3 messages into /o'],
    ['Ready', 'Ready'],
    ['Exported: Could not save the workspace: is a name', 'Exported: Could not save the workspace: is a name'],
  ])('the status line %j becomes %j', (status, after) => {
    expect(statusAfterSave(status)).toBe(after);
  });

  it.each([
    [null, undefined],
    [true, undefined],
    [false, undefined],
    [{ format: 1, environments: [] }, undefined],
    [{ warning: 7 }, undefined],
    [{ warning: 'kept as workspace.json.X.changed-outside' }, 'kept as workspace.json.X.changed-outside'],
    [{ warning: 'w', workspace: { format: 1 } }, 'w'],
  ])('the save answer %j warns %j', (answer, warning) => {
    expect(keptWarning(answer)).toBe(warning);
  });
});
