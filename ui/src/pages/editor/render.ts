// The Message Editor's live render: after a pause in editing, or at once when Save needs the
// message as it is, the draft (or the history entry) is rendered and only the newest answer
// shown. A context the engine would refuse is reported without asking it.
import { LiveRequest } from '../../lib/live';
import type { RenderedMessage } from '../../lib/types';

export const RENDER_PAUSE_MS = 90;

/** What a render gave: the message, or the text of why there is none. */
export type RenderOutcome = RenderedMessage | { failed: string };

/**
 * The render request for the draft as it is now: the engine's answer on its way, the reason it
 * cannot be asked (`failed`), or nothing when there is no draft.
 */
export type RenderAsk = () => Promise<RenderedMessage> | { failed: string } | undefined;

export class DraftRender {
  private readonly live: LiveRequest<RenderedMessage>;

  constructor(
    private readonly ask: RenderAsk,
    show: (answer: RenderedMessage) => void,
    private readonly fail: (error: string) => void,
  ) {
    this.live = new LiveRequest(show, fail, RENDER_PAUSE_MS);
  }

  /** A render is due: it is sent once editing has paused. */
  later(): void {
    this.live.afterPause(() => void this.now());
  }

  /** Forgets a render still waiting for its pause (the draft is gone). */
  cancel(): void {
    this.live.cancel();
  }

  /** Renders at once; answers the outcome whether or not a newer render is shown meanwhile. */
  now(): Promise<RenderOutcome> {
    const asked = this.ask();
    if (asked === undefined) {
      this.live.cancel();
      return Promise.resolve({ failed: 'there is no message' });
    }
    if ('failed' in asked) {
      // Newer than any answer still on its way: that answer must not replace the reason.
      this.live.drop();
      this.fail(asked.failed);
      return Promise.resolve(asked);
    }
    return this.live.now(() => asked).then(
      (answer) => answer,
      (error: unknown) => ({ failed: String(error) }),
    );
  }

  dispose(): void {
    this.live.dispose();
  }
}
