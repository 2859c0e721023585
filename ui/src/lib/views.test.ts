import { describe, expect, it } from 'vitest';
import { iconPath, iconPaths } from './icons';
import { entryOf, sidebarGroups, visibleGroups } from './views';

describe('sidebar and icons', () => {
  it('lists only built views, dropping empty groups', () => {
    expect(visibleGroups(new Set())).toEqual([]);
    const groups = visibleGroups(new Set(['validator', 'regex', 'nothing']));
    expect(groups.map((g) => [g.title, g.items.map((i) => i.view)])).toEqual([
      ['Check', ['validator']],
      ['Tools', ['regex']],
    ]);
    expect(entryOf('library').hint).toBe('68 sample messages, checked against the standard');
    expect(entryOf('anything').label).toBe('Settings');
  });

  it('draws every sidebar icon from the set of 30, and nothing for an unknown name', () => {
    expect(Object.keys(iconPaths)).toHaveLength(30);
    for (const item of sidebarGroups.flatMap((g) => g.items)) expect(iconPath(item.icon)).not.toBe('');
    expect(iconPath('settings')).not.toBe('');
    expect(iconPath('toString')).toBe('');
    expect(iconPath('nope')).toBe('');
  });
});
