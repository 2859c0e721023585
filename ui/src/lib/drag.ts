// Window drag regions: pressing the left button directly on such an element (not on a control
// inside it) moves the window; a double-click there maximises or restores it.
import { invoke } from './bridge';

export function dragRegion(node: HTMLElement): { destroy(): void } {
  const onMouseDown = (event: MouseEvent) => {
    if (event.button !== 0 || event.target !== node) return;
    event.preventDefault();
    const command = event.detail === 2 ? 'window.toggleMaximize' : 'window.startDragging';
    invoke(command).catch(() => {});
  };
  node.addEventListener('mousedown', onMouseDown);
  return { destroy: () => node.removeEventListener('mousedown', onMouseDown) };
}
